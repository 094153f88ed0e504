// The capability strings of frames, made once each into fixed chunks.
#include "platform/terminal/cap_cache.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace octavo::terminal {

namespace {

// Builds each terminal control string on first request and afterwards returns a view of the kept
// bytes. Addresses and colours index tables of entries, where lookup fills an empty entry by
// calling the capability and storing its result in a chunk. Pen switches depend on a wider key, so
// they go through a hash table that find_pen searches and keep_pen fills. CapCacheSlot owns a
// cache and replaces it once made_for no longer matches.
constexpr size_t chunk_size = 4096;
// Set even for an empty string, so that its entry differs from 0 and it is not made again.
constexpr uint32_t made = 1u << 31;

} // namespace

// The parameterised capabilities are taken to stay as they are; the flags and strings the
// pen switches depend on are compared, since tests change them on a copy.
CapCache::CapCache(const TerminalCaps& caps)
    : caps_(caps), depth_(caps.depth), reverse_with_colour_(caps.reverse_with_colour), reset_(caps.reset_attributes),
      bold_(caps.bold), blink_(caps.blink), reverse_(caps.reverse), reverse_off_(caps.reverse_off)
{
}

bool CapCache::made_for(const TerminalCaps& caps) const
{
    return &caps == &caps_ && caps.depth == depth_ && caps.reverse_with_colour == reverse_with_colour_ &&
           caps.reset_attributes == reset_ && caps.bold == bold_ && caps.blink == blink_ && caps.reverse == reverse_ &&
           caps.reverse_off == reverse_off_;
}

std::string_view CapCache::Store::view(Entry e) const
{
    // An offset counts through all chunks: 4106 is byte 10 of chunk 1.
    const size_t offset = (e & ~made) >> 8;
    return {chunks_[offset / chunk_size].get() + offset % chunk_size, e & 0xFF};
}

CapCache::Entry CapCache::Store::keep(std::string_view s)
{
    // A string never straddles two chunks; the unused tail is given up. Callers pass at most 255
    // bytes, so one always fits a new chunk.
    if (chunks_.empty() || used_in_chunk_ + s.size() > chunk_size) {
        chunks_.push_back(std::make_unique<char[]>(chunk_size));
        used_in_chunk_ = 0;
    }
    const size_t offset = (chunks_.size() - 1) * chunk_size + used_in_chunk_;
    std::memcpy(chunks_.back().get() + used_in_chunk_, s.data(), s.size());
    used_in_chunk_ += s.size();
    return made | static_cast<uint32_t>(offset << 8) | static_cast<uint32_t>(s.size());
}

void CapCache::Store::clear()
{
    chunks_.clear();
    used_in_chunk_ = 0;
}

template <typename Make> std::string_view CapCache::lookup(Entry& e, Make&& make)
{
    if (e == 0) {
        std::string s = make();
        // The length has eight bits in an entry. A longer string leaves the entry at 0, and its
        // view lasts only until oversized_ is next replaced.
        if (s.size() > 0xFF) {
            oversized_ = std::move(s);
            return oversized_;
        }
        e = strings_.keep(s);
    }
    return strings_.view(e);
}

std::string_view CapCache::cursor_address(int row, int col)
{
    // Outside the screen the index would miss the table or hit another cell: column screen_cols of
    // row 0 would share the entry of row 1, column 0.
    if (row < 0 || row >= screen_rows || col < 0 || col >= screen_cols) {
        oversized_ = caps_.cursor_address(row, col);
        return oversized_;
    }
    return lookup(cup_[static_cast<size_t>(row * screen_cols + col)], [&] { return caps_.cursor_address(row, col); });
}

std::string_view CapCache::row_address(int row)
{
    if (!caps_.row_address || row < 0 || row >= screen_rows)
        return {};
    return lookup(vpa_[static_cast<size_t>(row)], [&] { return caps_.row_address(row); });
}

std::string_view CapCache::column_address(int col)
{
    if (!caps_.column_address || col < 0 || col >= screen_cols)
        return {};
    return lookup(hpa_[static_cast<size_t>(col)], [&] { return caps_.column_address(col); });
}

std::string_view CapCache::column_forward(int count)
{
    if (!caps_.column_forward || count < 1 || count >= screen_cols)
        return {};
    return lookup(cuf_[static_cast<size_t>(count)], [&] { return caps_.column_forward(count); });
}

std::string_view CapCache::scroll_region(int top, int bottom)
{
    if (!caps_.scroll_region)
        return {};
    if (top < 0 || bottom < 0 || top >= screen_rows || bottom >= screen_rows) {
        oversized_ = caps_.scroll_region(top, bottom);
        return oversized_;
    }
    return lookup(csr_[static_cast<size_t>(top * screen_rows + bottom)], [&] { return caps_.scroll_region(top, bottom); });
}

std::string_view CapCache::foreground(int colour)
{
    if (!caps_.foreground || colour < 0 || colour > 255)
        return {};
    return lookup(fg_[static_cast<size_t>(colour)], [&] { return caps_.foreground(colour); });
}

std::string_view CapCache::background(int colour)
{
    if (!caps_.background || colour < 0 || colour > 255)
        return {};
    return lookup(bg_[static_cast<size_t>(colour)], [&] { return caps_.background(colour); });
}

CapCache::RowMoves CapCache::moves_into_row(int row)
{
    // The row is not checked here and must lie within 0 to screen_rows - 1.
    RowMoves& kept = into_row_[static_cast<size_t>(row)];
    if (kept.address == 0) {
        kept.address = static_cast<uint16_t>(cursor_address(row, 0).size());
        kept.row_address = caps_.row_address ? static_cast<uint16_t>(row_address(row).size()) : 0;
    }
    return kept;
}

const CapCache::Pen* CapCache::find_pen(uint32_t key) const
{
    // Linear probing from a slot chosen by the key's low eight bits: keys 1 and 257 both start at
    // 177, so the second to arrive goes to 178 if that is free. The loop ends because keep_pen
    // always leaves free slots.
    for (size_t i = (key * 2654435761u) % pen_slots;; i = (i + 1) % pen_slots) {
        const PenSlot& slot = pens_[i];
        if (slot.key == 0)
            return nullptr;
        if (slot.key == key + 1) {
            // The result points at this one member, so the next successful search overwrites it.
            found_ = Pen{pen_strings_.view(slot.bytes), slot.reversed};
            return &found_;
        }
    }
}

// Does not look for the key first, so it is for keys find_pen has just missed; a repeated one
// would take a second slot.
CapCache::Pen CapCache::keep_pen(uint32_t key, std::string bytes, bool reversed)
{
    if (bytes.size() > 0xFF) {
        oversized_pen_ = std::move(bytes);
        return Pen{oversized_pen_, reversed};
    }
    // Random screens meet many pairs; beyond three quarters full the table starts again.
    if (pens_used_ >= pen_slots * 3 / 4) {
        // Reached at 192 pens. Slots and strings go together because the slots hold offsets into
        // the store, and views of earlier pens end here.
        pens_.fill(PenSlot{});
        pens_used_ = 0;
        pen_strings_.clear();
    }
    for (size_t i = (key * 2654435761u) % pen_slots;; i = (i + 1) % pen_slots) {
        if (pens_[i].key == 0) {
            pens_[i] = PenSlot{key + 1, pen_strings_.keep(bytes), reversed};
            ++pens_used_;
            return Pen{pen_strings_.view(pens_[i].bytes), reversed};
        }
    }
}

CapCacheSlot::CapCacheSlot() = default;
CapCacheSlot::~CapCacheSlot() = default;
// A copy starts empty, since a cache refers to the one TerminalCaps object it was made from.
CapCacheSlot::CapCacheSlot(const CapCacheSlot&) {}
CapCacheSlot& CapCacheSlot::operator=(const CapCacheSlot&)
{
    cache_.reset();
    return *this;
}

CapCache& CapCacheSlot::of(const TerminalCaps& caps) const
{
    // Replacing the cache ends every view taken from the old one.
    if (!cache_ || !cache_->made_for(caps))
        cache_ = std::make_unique<CapCache>(caps);
    return *cache_;
}

} // namespace octavo::terminal
