// What a field left out of the manifest stands for.
#include "pack/manifest_fields.h"

namespace octavo::pack {

// A pleasant scheme: blue pages, yellow emphasis, cyan links, a shadowed title box.
BookHeader default_header()
{
    BookHeader h;
    h.title_align = 0;
    h.title_frame_style = 7;
    h.title_placement = 0;
    h.title_frame_fg = 14, h.title_frame_bg = 1;
    h.shadow_fg = 8;
    h.title_text_fg = 15, h.title_text_bg = 1;
    h.screen_fg = 1, h.screen_bg = 0, h.screen_fill_char = 176;
    h.bottom_fg = 0, h.bottom_bg = 3;
    h.help_fg = 15, h.help_bg = 3;
    h.menu_column = 0, h.menu_row = 0, h.menu_frame_style = 1;
    h.menu_frame_fg = 15, h.menu_frame_bg = 1;
    h.menu_text_fg = 7, h.menu_text_bg = 1;
    h.menu_bar_fg = 0, h.menu_bar_bg = 3;
    h.menu_hotkey_fg = 14;
    return h;
}

ChapterRecord default_chapter()
{
    ChapterRecord c;
    c.print_enabled = 1;
    c.positions_enabled = 1;
    c.text_fg = 7, c.text_bg = 1;
    c.emphasis_fg = 14;
    c.link_fg = 0, c.link_bg = 3;
    c.status_fg = 0, c.status_bg = 7;
    return c;
}

} // namespace octavo::pack
