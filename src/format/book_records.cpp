// Byte layout of the container records.
#include "format/book_records.h"

#include <algorithm>

#include "format/byte_reader.h"

namespace octavo {

ContainerPrefix ContainerPrefix::parse(std::span<const uint8_t> bytes)
{
    // At most nine bytes are read, 1 + 4 + 4. Fewer make the reader throw TruncatedRecord. The
    // chapter table's offset stays 0 here.
    ByteReader r(bytes.first(std::min(bytes.size(), container_prefix_size)));
    ContainerPrefix p;
    p.chapter_count = r.u8();
    p.definitions_offset = r.u32();
    p.font_offset = r.u32();
    return p;
}

std::vector<uint8_t> ContainerPrefix::serialize() const
{
    ByteWriter w;
    w.u8(chapter_count);
    w.u32(definitions_offset);
    w.u32(font_offset);
    return w.take();
}

// The order of the reads is the layout, since no field carries a tag. Three texts of 1 + 70 bytes,
// 25 single bytes and two more texts make 213 + 25 + 142 = 380, which is book_header_size.
BookHeader BookHeader::parse(std::span<const uint8_t> bytes)
{
    ByteReader r(bytes);
    BookHeader h;
    for (auto& line : h.title_lines)
        line = r.text(70);
    h.title_align = r.u8();
    h.title_frame_style = r.u8();
    h.title_placement = r.u8();
    h.title_frame_fg = r.u8();
    h.title_frame_bg = r.u8();
    h.shadow_fg = r.u8();
    h.title_text_fg = r.u8();
    h.title_text_bg = r.u8();
    h.screen_fg = r.u8();
    h.screen_bg = r.u8();
    h.screen_fill_char = r.u8();
    h.bottom_fg = r.u8();
    h.bottom_bg = r.u8();
    h.help_fg = r.u8();
    h.help_bg = r.u8();
    h.menu_column = r.u8();
    h.menu_row = r.u8();
    h.menu_frame_style = r.u8();
    h.menu_frame_fg = r.u8();
    h.menu_frame_bg = r.u8();
    h.menu_text_fg = r.u8();
    h.menu_text_bg = r.u8();
    h.menu_bar_fg = r.u8();
    h.menu_bar_bg = r.u8();
    h.menu_hotkey_fg = r.u8();
    h.startup_program = r.text(70);
    h.exit_program = r.text(70);
    return h;
}

std::vector<uint8_t> BookHeader::serialize() const
{
    ByteWriter w;
    for (const auto& line : title_lines)
        w.text(line, 70);
    // This list must keep the order in parse. The fields share one type, so two swapped names
    // would still compile and exchange their values in the book.
    for (uint8_t v : {title_align, title_frame_style, title_placement, title_frame_fg, title_frame_bg,
                      shadow_fg, title_text_fg, title_text_bg, screen_fg, screen_bg, screen_fill_char,
                      bottom_fg, bottom_bg, help_fg, help_bg, menu_column, menu_row, menu_frame_style,
                      menu_frame_fg, menu_frame_bg, menu_text_fg, menu_text_bg, menu_bar_fg, menu_bar_bg,
                      menu_hotkey_fg})
        w.u8(v);
    // Texts are padded with zeros to 70 characters and longer ones are cut, so only texts of up to
    // 70 survive a round trip unchanged.
    w.text(startup_program, 70);
    w.text(exit_program, 70);
    return w.take();
}

// The fields add up to chapter_record_size: 51 for the title, 15 for the code table, 4 + 2 for the
// text's place, 2 flags and 7 colours, 81 in all.
ChapterRecord ChapterRecord::parse(std::span<const uint8_t> bytes)
{
    ByteReader r(bytes);
    ChapterRecord c;
    c.title = r.text(50);
    const auto table = r.raw(code_table_size);
    // raw() throws when fewer than 15 bytes are left, so the copy fills the whole table.
    std::copy(table.begin(), table.end(), c.code_table.begin());
    c.text_offset = r.u32();
    c.text_length = r.u16();
    c.print_enabled = r.u8();
    c.positions_enabled = r.u8();
    c.text_fg = r.u8();
    c.text_bg = r.u8();
    c.emphasis_fg = r.u8();
    c.link_fg = r.u8();
    c.link_bg = r.u8();
    c.status_fg = r.u8();
    c.status_bg = r.u8();
    return c;
}

std::vector<uint8_t> ChapterRecord::serialize() const
{
    ByteWriter w;
    w.text(title, 50);
    w.raw(code_table);
    w.u32(text_offset);
    w.u16(text_length);
    w.u8(print_enabled);
    w.u8(positions_enabled);
    // As in the header, this order must match parse byte for byte.
    for (uint8_t v : {text_fg, text_bg, emphasis_fg, link_fg, link_bg, status_fg, status_bg})
        w.u8(v);
    return w.take();
}

} // namespace octavo
