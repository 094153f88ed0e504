// The frame encoder: a model of what the terminal shows, and the cheapest bytes to change it.
#include "platform/terminal/frame_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/terminal/cap_cache.h"
#include "platform/terminal/row_looks.h"
#include "platform/terminal/way_bounds.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/frame_cells.h"
#include "platform/terminal/frame_pen.h"
#include "platform/terminal/scroll_plans.h"
#include "format/cp437.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace octavo::terminal {

namespace {

// The UTF-8 bytes of each CP437 glyph, at most three.
struct Glyph {
    uint8_t size;
    char bytes[3];
};

static_assert(std::ranges::all_of(cp437_glyphs, [](char32_t c) { return c < 0x10000; }),
              "a glyph's UTF-8 is three bytes at most");

constexpr std::array<Glyph, 256> glyph_table = [] {
    std::array<Glyph, 256> t{};
    for (size_t b = 0; b < 256; ++b) {
        const char32_t c = cp437_to_unicode(static_cast<uint8_t>(b));
        // Never a control code on the wire.
        const Utf8 u = utf8_bytes(c < 0x20 || c == 0x7F ? U' ' : c);
        t[b] = Glyph{u.size, {u.bytes[0], u.bytes[1], u.bytes[2]}};
    }
    return t;
}();

// The same glyphs, each as one word: its bytes from the lowest, their count in the top byte.
constexpr std::array<uint32_t, 256> packed_glyph_table = [] {
    std::array<uint32_t, 256> t{};
    for (size_t b = 0; b < 256; ++b) {
        const Glyph& g = glyph_table[b];
        uint32_t word = static_cast<uint32_t>(g.size) << 24;
        for (size_t i = 0; i < g.size; ++i)
            word |= static_cast<uint32_t>(static_cast<uint8_t>(g.bytes[i])) << (8 * i);
        t[b] = word;
    }
    return t;
}();

// Where the eight cells from `cells` are all in `pen` and printable ASCII, which is its own
// UTF-8: their bytes go to `out` and the answer is yes.
bool eight_printable(const Cell* cells, uint8_t pen, char* out)
{
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
    const __m128i glyph = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
    const __m128i pen_lanes = _mm_set1_epi16(static_cast<short>(pen << 8));
    const __m128i attr_ok = _mm_cmpeq_epi16(_mm_andnot_si128(_mm_set1_epi16(0x00FF), v), pen_lanes);
    const __m128i printable =
        _mm_and_si128(_mm_cmpgt_epi16(glyph, _mm_set1_epi16(0x1F)), _mm_cmplt_epi16(glyph, _mm_set1_epi16(0x7F)));
    if (_mm_movemask_epi8(_mm_and_si128(attr_ok, printable)) != 0xFFFF)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(glyph, glyph));
    return true;
#else
    for (int i = 0; i < 8; ++i)
        if (cells[i].attr != pen || cells[i].ch < 0x20 || cells[i].ch > 0x7E)
            return false;
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(cells[i].ch);
    return true;
#endif
}

// A row of an encoder's model drawn by this way; see WayBounds for the others.
constexpr int16_t drawn_source = -1;

// The buffers of a frame, kept for the frames after.
struct FrameScratch {
    std::string trial;
    // The model after the best way so far and the one the next way draws on; they trade
    // places instead of being copied.
    std::array<TerminalModel, 2> models;
};

class Encoder {
public:
    // Draws on `model`, which then describes the terminal after the bytes. `limit`: the
    // encoding is given up once it needs more bytes than that. `pairs`: the frame's rows
    // beside the model's as it was.
    Encoder(const TerminalCaps& caps, CapCache& strings, TerminalModel& model, std::string& out, size_t limit,
            RowPairs* pairs)
        : caps_(caps), strings_(strings), glyphs_(glyph_table), m_(model), out_(out), limit_(limit), pairs_(pairs),
          colours_(caps.depth != ColourDepth::none),
          erasable_(erases_blank_tails(caps))
    {
        out_.clear();
        for (int row = 0; row < screen_rows; ++row)
            source_[static_cast<size_t>(row)] = static_cast<int16_t>(row);
    }

    void clear_all(const VideoMemory& next);
    void scroll(const ScrollPlan& plan, const VideoMemory& next);
    void draw_changes(const VideoMemory& next) { draw_rows(next, 1, screen_rows); }
    void draw_rows(const VideoMemory& next, int first, int last);
    void place_cursor(const CursorState& cursor);
    void reset_region();

    // Whether the bytes went past the limit: the encoding is unfinished.
    bool over_limit() const { return out_.size() > limit_; }
    // By 0-based row, whether the last drawing found or left it as it should be.
    const std::array<bool, screen_rows>& shown() const { return shown_; }

private:
    // Whether `cell` shows as it should when written with the attribute in force (fits_pen).
    // Its own attribute is asked first: most cells are in the pen in force.
    bool fits_current(const Cell& cell) const
    {
        return cell.attr == m_.attr || (m_.attr >= 0 && fits_pen(cell, m_.attr, colours_));
    }
    bool fits_current_plain(const Cell& cell) const { return fits_current(cell) && !m_.pen_reversed; }
    bool row_shown(int row, const VideoMemory& next) const;
    void draw_row(int row, const VideoMemory& next);
    void move_to(int row, int col)
    {
        if (m_.row == row && m_.col == col)
            return;
        append_cursor_move(caps_, strings_, m_, row, col, out_);
        m_.row = row;
        m_.col = col;
    }
    // plain_pen: no reverse video, because an erase follows (it would erase in the
    // pen's background, which reverse video makes ambiguous).
    void set_attr(uint8_t attr, bool plain_pen = false);
    // The model's row takes the cells once the row is done.
    void put(int col, const Cell& cell)
    {
        const Glyph& g = glyphs_[cell.ch];
        if (g.size == 1)
            out_.push_back(g.bytes[0]);
        else
            out_.append(g.bytes, g.size);
        // At the right margin the cursor waits to wrap; where it stands depends on the terminal.
        m_.col = col < screen_cols ? col + 1 : -1;
        if (m_.col < 0)
            m_.row = -1;
    }
    void row_changes(int row, const VideoMemory& next);
    // The cells of `wanted` from the cursor's column up to `end` (not included) written
    // again, where the cursor is in `row` and that is no longer than a move to `col`.
    void write_over_in_place(int row, int end, int col, const Cell* wanted);
    bool clear_tail(int row, int col, int tail_from, int last_change, const VideoMemory& next);

    const TerminalCaps& caps_;
    CapCache& strings_;
    const std::array<Glyph, 256>& glyphs_;
    TerminalModel& m_;
    std::string& out_;
    size_t limit_;
    RowPairs* pairs_;
    bool colours_;
    bool erasable_; // a blank tail can go in one erase
    std::array<int16_t, screen_rows> source_{};
    std::array<bool, screen_rows> shown_{};
};

void Encoder::set_attr(uint8_t attr, bool plain_pen)
{
    const PenSwitch change = pen_switch(caps_, strings_, m_, attr, plain_pen);
    out_.append(change.bytes);
    m_.attr = attr;
    m_.pen_reversed = change.reversed;
}

void Encoder::clear_all(const VideoMemory& next)
{
    reset_region();
    const uint8_t base = most_common_erasable(caps_.depth, next.cells.data(), next.cells.size());
    set_attr(base, true);
    out_ += caps_.clear_screen;
    m_.row = 1;
    m_.col = 1;
    m_.cells.cells.fill(Cell{' ', base});
    m_.row_hash.fill(0);
    // Without background erase the blanks are in the terminal's own colours, not ours.
    const bool known = !caps_.clear_screen.empty() && (caps_.erases_in_background || caps_.depth == ColourDepth::none);
    for (auto& row : m_.known)
        known ? row.set() : row.reset();
    m_.valid = true;
}

void Encoder::reset_region()
{
    if (!caps_.scroll_region || (m_.region_top == 1 && m_.region_bottom == screen_rows))
        return;
    out_.append(strings_.scroll_region(0, screen_rows - 1));
    m_.region_top = 1;
    m_.region_bottom = screen_rows;
    m_.row = m_.col = -1; // setting a region homes the cursor on some terminals, not on others
}

void Encoder::scroll(const ScrollPlan& plan, const VideoMemory& next)
{
    const int n = std::abs(plan.shift);
    // The rows scrolled in take the attribute in force: the one they will mostly need.
    // WayBounds::walk_scroll (way_bounds.cpp) counts the same switch in a scroll's floor.
    const int fresh_row = plan.shift > 0 ? plan.bottom : plan.top;
    const uint8_t common = most_common_erasable(caps_.depth, &next.at(1, fresh_row), screen_cols);
    if (!fits_current_plain(Cell{' ', common}))
        set_attr(common, true);
    if (m_.region_top != plan.top || m_.region_bottom != plan.bottom) {
        out_.append(strings_.scroll_region(plan.top - 1, plan.bottom - 1));
        m_.region_top = plan.top;
        m_.region_bottom = plan.bottom;
        m_.row = m_.col = -1;
    }
    const int at_row = plan.shift > 0 ? plan.bottom : plan.top;
    // Column 1: a line feed may come out as a new line on a terminal that adds the return.
    move_to(at_row, 1);
    const std::string& step = plan.shift > 0 ? caps_.scroll_forward : caps_.scroll_reverse;
    for (int k = 0; k < n; ++k)
        out_ += step;
    follow_scroll(m_, plan, caps_.erases_in_background);
    std::array<int16_t, screen_rows> moved = source_;
    std::array<bool, screen_rows> moved_shown = shown_;
    for (int row = plan.top; row <= plan.bottom; ++row) {
        const int from = row + plan.shift;
        const bool kept = from >= plan.top && from <= plan.bottom;
        moved[static_cast<size_t>(row - 1)] =
            kept ? source_[static_cast<size_t>(from - 1)] : static_cast<int16_t>(fresh_source + m_.attr);
        moved_shown[static_cast<size_t>(row - 1)] = kept && shown_[static_cast<size_t>(from - 1)];
    }
    source_ = moved;
    shown_ = moved_shown;
}

// Rewriting a few unchanged cells can be shorter than moving over them: up to three bytes
// always are (moves that short are rare), more than twelve cells never. The floors count
// such a stretch as at least a byte a cell or the shortest move along a row (crossing in
// way_bounds.cpp).
void Encoder::write_over_in_place(int row, int end, int col, const Cell* wanted)
{
    if (m_.row != row || m_.col <= 0 || m_.col >= end || end - m_.col > 12)
        return;
    size_t gap = 0;
    bool fits = true;
    for (int c = m_.col; c < end && fits; ++c) {
        fits = fits_current(wanted[c - 1]);
        gap += glyphs_[wanted[c - 1].ch].size;
    }
    if (fits && (gap <= 3 || gap <= cursor_move_size(caps_, strings_, m_, row, col)))
        for (int c = m_.col; c < end; ++c)
            put(c, wanted[c - 1]);
}

// The rest of a row from `col` is blank in one background (`col` >= `tail_from`): one
// erase instead of blanks, where it is shorter. WayBounds::content_floor (way_bounds.cpp)
// counts the same choice, leaving out the pen switch.
bool Encoder::clear_tail(int row, int col, int tail_from, int last_change, const VideoMemory& next)
{
    if (!erasable_ || col < tail_from)
        return false;
    const Cell& first = next.at(col, row);
    const size_t switch_cost = fits_current_plain(first) ? 0 : pen_switch(caps_, strings_, m_, first.attr, true).bytes.size();
    if (caps_.clear_to_line_end.size() + switch_cost >= static_cast<size_t>(last_change - col + 1))
        return false;
    // The erase may start anywhere from the tail's start to the first changed cell: the cells
    // between are blanks in its background already. Where the cursor stands short of the
    // tail, the few cells in place up to it may be written again instead of moving.
    write_over_in_place(row, tail_from, col, &next.at(1, row));
    if (m_.row != row || m_.col < tail_from || m_.col > col)
        move_to(row, col);
    if (!fits_current_plain(first))
        set_attr(first.attr, true);
    out_ += caps_.clear_to_line_end;
    return true;
}

// Whether the terminal already shows the row as it should be: the common case, tried first
// as a comparison of memory.
bool Encoder::row_shown(int row, const VideoMemory& next) const
{
    const int16_t source = source_[static_cast<size_t>(row - 1)];
    if (pairs_ != nullptr && source >= 0 && source < fresh_source)
        return pairs_->alike(row, source); // the row is still the model's `source` row
    return m_.known[static_cast<size_t>(row - 1)].all() && rows_look_alike(&m_.cells.at(1, row), &next.at(1, row), colours_);
}

void Encoder::row_changes(int row, const VideoMemory& next)
{
    Cell* shown = &m_.cells.at(1, row);
    const Cell* wanted = &next.at(1, row);
    std::bitset<screen_cols>& row_known = m_.known[static_cast<size_t>(row - 1)];
    // The columns to change, worked out before any is written: writing only touches
    // columns up to the one being changed.
    const int16_t source = source_[static_cast<size_t>(row - 1)];
    CellMask changes = pairs_ != nullptr && source >= 0 && source < fresh_source ? pairs_->changes(row, source)
                                                                                 : changed_cells(shown, wanted, colours_);
    if (!row_known.all())
        for (int c = 1; c <= screen_cols; ++c)
            if (!row_known[static_cast<size_t>(c - 1)])
                changes = changes | (first_columns(c) & ~first_columns(c - 1));
    if (changes.empty())
        return;
    const int last_change = changes.last();
    const int tail_from = !erasable_ ? screen_cols + 1 : pairs_ != nullptr ? pairs_->tail_from(row) : blank_tail_from(wanted);
    source_[static_cast<size_t>(row - 1)] = drawn_source;
    m_.row_hash[static_cast<size_t>(row - 1)] = 0;
    for (int col = changes.next_after(0); col != 0; col = changes.next_after(col)) {
        if (col == screen_cols && last_cell_scrolls(caps_, row)) {
            // Writing there would scroll the whole screen; the cells before it are in place.
            row_known |= ~std::bitset<screen_cols>() >> 1;
            std::copy_n(wanted, screen_cols - 1, shown);
            return;
        }
        if (clear_tail(row, col, tail_from, last_change, next))
            break;
        write_over_in_place(row, col, col, wanted);
        // Where writing the last column wraps at once, at a region's bottom it would scroll.
        if (col == screen_cols && !caps_.last_cell_safe && row == m_.region_bottom)
            reset_region();
        move_to(row, col);
        const Cell& cell = wanted[col - 1];
        if (!fits_current(cell))
            set_attr(cell.attr);
        put(col, cell);
        // The changed cells right after it in the same pen: their glyphs one after the other,
        // short of the margin and the blank tail, which the steps above take; a few cells in
        // place between them are written over, as the step above would.
        const int pen = m_.attr;
        const int run_bound = std::min(tail_from, screen_cols);
        const uint32_t* glyphs = packed_glyph_table.data();
        const bool colours = colours_;
        const auto in_pen = [&](const Cell c) { return fits_pen(c, pen, colours); };
        char run[4 * screen_cols + 8];
        size_t run_size = 0;
        // A glyph's word holds up to three bytes and its count: four go in, the count stays.
        const auto append_glyph = [&](const Cell c) {
            const uint32_t g = glyphs[c.ch];
            std::memcpy(run + run_size, &g, sizeof g);
            run_size += g >> 24;
        };
        int last = col;
        while (last + 1 < run_bound) {
            // Eight at once where the scalar steps below would write all eight: the eighth
            // changes, no four in place stand together, each is printable in the pen.
            if (last + 8 < run_bound) {
                const uint32_t eight = changes.eight_from(last + 1);
                const uint32_t kept = ~eight & 0xFF;
                if ((eight & 0x80) != 0 && (kept & kept >> 1 & kept >> 2 & kept >> 3) == 0 &&
                    eight_printable(wanted + last, pen, run + run_size)) {
                    run_size += 8;
                    last += 8;
                    continue;
                }
            }
            if (!changes.has(last + 1)) {
                const int in_place_from = last + 1;
                const int resume = changes.next_after(in_place_from);
                if (resume == 0 || resume >= run_bound || resume - in_place_from > 3 || !in_pen(wanted[resume - 1]))
                    break;
                uint32_t gap = 0;
                for (int c = in_place_from; c < resume; ++c)
                    gap += in_pen(wanted[c - 1]) ? glyphs[wanted[c - 1].ch] >> 24 : 4;
                if (gap > 3)
                    break;
                for (int c = in_place_from; c <= resume; ++c)
                    append_glyph(wanted[c - 1]);
                last = resume;
                continue;
            }
            const Cell c = wanted[last];
            if (!in_pen(c))
                break;
            append_glyph(c);
            ++last;
        }
        col = last;
        if (run_size > 0) {
            out_.append(run, run_size);
            m_.col = col + 1;
        }
    }
    // Every cell now looks as `next` says.
    row_known.set();
    std::copy_n(wanted, screen_cols, shown);
    shown_[static_cast<size_t>(row - 1)] = true;
}

void Encoder::draw_row(int row, const VideoMemory& next)
{
    const size_t r = static_cast<size_t>(row - 1);
    shown_[r] = row_shown(row, next);
    if (!shown_[r])
        row_changes(row, next);
}

// Row by row, given up once the bytes pass the limit.
void Encoder::draw_rows(const VideoMemory& next, int first, int last)
{
    for (int row = first; row <= last; ++row) {
        if (over_limit())
            break;
        draw_row(row, next);
    }
}

void Encoder::place_cursor(const CursorState& cursor)
{
    const bool shown = cursor.visible && cursor.col >= 1 && cursor.col <= screen_cols && cursor.row >= 1 &&
                       cursor.row <= screen_rows;
    if (shown) {
        move_to(cursor.row, cursor.col);
        if (m_.cursor_visible != 1)
            out_ += caps_.cursor_visible;
        m_.cursor_visible = 1;
    } else {
        if (m_.cursor_visible != 0)
            out_ += caps_.cursor_invisible;
        m_.cursor_visible = 0;
    }
}

// Whether the terminal shows every row of `next` already, as after a key that moves nowhere:
// then no way is worth looking for. The last row, most often the one that changes, first.
bool shows_every_row(const TerminalModel& model, const VideoMemory& next, bool colours)
{
    for (int k = 0; k < screen_rows; ++k) {
        const int row = k == 0 ? screen_rows : k;
        if (!model.known[static_cast<size_t>(row - 1)].all() ||
            !rows_look_alike(&model.cells.at(1, row), &next.at(1, row), colours))
            return false;
    }
    return true;
}

// The ways a frame can be sent, in the order that breaks ties between equal lengths: plainly,
// then each scroll with the rows outside its region after it, then before it.
struct Way {
    int order;             // 0: plainly; 2k+1, 2k+2: plan k, outside rows after or before
    const ScrollPlan* plan;
    bool outside_first;
};

// The model after a frame, with the hashes of the rows that show what they should.
void keep_model(TerminalModel& model, const TerminalModel& after, const std::array<bool, screen_rows>& shown,
                const RowHashes* next_hash)
{
    model = after;
    for (size_t r = 0; r < screen_rows; ++r)
        if (next_hash != nullptr && shown[r] && model.row_hash[r] == 0)
            model.row_hash[r] = (*next_hash)[r];
}

} // namespace

std::string encode_frame(const TerminalCaps& caps, TerminalModel& model, const VideoMemory& next,
                         const CursorState& cursor)
{
    std::string out;
    encode_frame(caps, model, next, cursor, out);
    return out;
}

void encode_frame(const TerminalCaps& caps, TerminalModel& model, const VideoMemory& next, const CursorState& cursor,
                  std::string& best)
{
    CapCache& strings = caps.strings.of(caps);
    if (!model.valid) {
        Encoder e(caps, strings, model, best, SIZE_MAX, nullptr);
        e.clear_all(next);
        e.draw_changes(next);
        e.place_cursor(cursor);
        return;
    }
    if (shows_every_row(model, next, caps.depth != ColourDepth::none)) {
        Encoder e(caps, strings, model, best, SIZE_MAX, nullptr);
        e.place_cursor(cursor);
        return;
    }
    hash_model_rows(model, caps.depth);
    RowPairs pairs(model, next, caps.depth != ColourDepth::none);
    const ScrollPlans plans = scroll_candidates(caps, model, pairs);
    std::array<Way, 7> ways{};
    size_t count = 0;
    // A scroll that brings several changed rows into place is tried first: its few bytes
    // bound every other way, which is given up as soon as it needs more.
    const bool scroll_first = !plans.empty() && plans.front().gain >= 2;
    if (!scroll_first)
        ways[count++] = Way{0, nullptr, false};
    for (size_t k = 0; k < plans.count; ++k)
        for (const bool outside_first : {false, true})
            ways[count++] = Way{static_cast<int>(1 + 2 * k + (outside_first ? 1 : 0)), &plans.plan[k], outside_first};
    if (scroll_first)
        ways[count++] = Way{0, nullptr, false};

    static thread_local FrameScratch scratch;
    std::string& trial = scratch.trial;
    best.clear();
    size_t best_model = 0; // the scratch model the best way so far left, once there is one
    std::array<bool, screen_rows> best_shown{};
    int best_order = -1;
    WayBounds bounds(caps, strings, model, next, pairs);
    // The scroll ways after the plain way share its floor's rows outside their regions.
    if (!scroll_first && !plans.empty())
        bounds.of_way(nullptr, false, SIZE_MAX);
    for (size_t w = 0; w < count; ++w) {
        const Way& way = ways[w];
        // An earlier way wins a tie, a later one must be shorter.
        size_t limit = SIZE_MAX;
        if (best_order >= 0 && way.order > best_order && best.empty())
            continue; // nothing is shorter than no bytes
        if (best_order >= 0)
            limit = way.order < best_order ? best.size() : best.size() - 1;
        if (limit != SIZE_MAX && bounds.of_way(way.plan, way.outside_first, limit) > limit)
            continue;
        const size_t slot = best_order >= 0 ? 1 - best_model : 0;
        TerminalModel& drawn = scratch.models[slot];
        drawn = model;
        Encoder e(caps, strings, drawn, trial, limit, &pairs);
        if (way.plan != nullptr) {
            const ScrollPlan& plan = *way.plan;
            if (way.outside_first) {
                e.draw_rows(next, 1, plan.top - 1);
                e.draw_rows(next, plan.bottom + 1, screen_rows);
                if (!e.over_limit())
                    e.scroll(plan, next);
            } else {
                e.scroll(plan, next);
            }
        }
        if (!e.over_limit())
            e.draw_changes(next);
        if (!e.over_limit())
            e.place_cursor(cursor);
        if (e.over_limit())
            continue;
        std::swap(best, trial);
        best_model = slot;
        best_shown = e.shown();
        best_order = way.order;
    }
    keep_model(model, scratch.models[best_model], best_shown, &pairs.next_hashes());
}

TerminalCaps caps_at_origin(const TerminalCaps& caps, int col_offset, int row_offset, bool wider)
{
    TerminalCaps c = caps;
    const auto at = caps.cursor_address;
    c.cursor_address = [=](int row, int col) { return at(row + row_offset, col + col_offset); };
    if (const auto row_address = caps.row_address)
        c.row_address = [=](int row) { return row_address(row + row_offset); };
    if (const auto column_address = caps.column_address)
        c.column_address = [=](int col) { return column_address(col + col_offset); };
    if (col_offset > 0)
        c.carriage_return = caps.column_address ? caps.column_address(col_offset)
                                                : caps.carriage_return + caps.column_forward(col_offset);
    if (const auto region = caps.scroll_region; region && !wider)
        c.scroll_region = [=](int top, int bottom) { return region(top + row_offset, bottom + row_offset); };
    if (wider) {
        c.scroll_region = {};
        c.clear_to_line_end.clear();
        c.last_cell_safe = true;
    }
    c.clear_screen.clear();
    if (col_offset > 0 || row_offset > 0)
        c.cursor_home.clear(); // the terminal's corner, not the screen's
    return c;
}

std::string encode_release(const TerminalCaps& caps, TerminalModel& model, int terminal_rows)
{
    std::string out = caps.reset_attributes;
    if (caps.scroll_region && terminal_rows > 0)
        out.append(caps.strings.of(caps).scroll_region(0, terminal_rows - 1));
    out += caps.cursor_visible;
    model = TerminalModel{};
    return out;
}

} // namespace octavo::terminal
