// The pick list: the one selection control, shared by the chapter menu and the word index.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "format/list_box.h"

namespace octavo {

class Screen;

struct PickListSettings {
    ListPlace place;                 // where the box stands and how large it is
    int frame_style = 1;
    uint8_t frame_fg = 14, frame_bg = 1;
    uint8_t item_fg = 7, item_bg = 1;
    uint8_t bar_fg = 15, bar_bg = 4;
    uint8_t hotkey_fg = 15;
    bool esc_ends = true;
    bool tagging = true;
    uint8_t left_marker = 16;
    uint8_t right_marker = 17;
    uint8_t tag_mark = 251;
    std::vector<int> exit_keys{13, 133};
    std::vector<int> tag_keys{32};

    // The start-up defaults for a colour or a monochrome display.
    static PickListSettings defaults(bool colour_display);
};

struct PickListResult {
    int choice = 1;                  // entry under the bar when the list ended
    int top = 1;                     // first visible entry then
    int last_key = 0;                // the KeyCode that ended the list
};

// `items`: `count` entries of item_size + 1 bytes (a length byte, then the characters).
PickListResult pick_list(Screen& screen, const PickListSettings& settings,
                         std::span<const uint8_t> items, int item_size, int count, int choice, int top);

} // namespace octavo
