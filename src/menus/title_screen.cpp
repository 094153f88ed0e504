// The title screen, painted from the BookHeader.
#include "menus/title_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "screen/message_bar.h"
#include "base/text.h"

namespace octavo {

namespace {

constexpr uint8_t shadow_block = 219;
constexpr std::string_view key_hint = " \x18\x19 to scroll.  Enter to Choose.  Esc to Quit. ";

// title_align values
constexpr int centred = 0, left_aligned = 1, right_aligned = 2;
// title_placement values
constexpr int centre = 0, left = 1, right = 2, full_width = 3;

// A line of `inner` blanks with the text placed by the alignment: centred across all of
// them, or one blank, the text left or right in `inner` - 2 blanks, one blank.
std::string prepare(std::string_view text, int align, int inner)
{
    if (align == centred)
        return centre_text(text, inner, ' ');
    const std::string field =
        align == left_aligned ? pad_right(text, inner - 2, ' ') : right_justify(text, inner - 2, ' ');
    return " " + field + " ";
}

} // namespace

void draw_title_screen(Screen& screen, const BookHeader& h)
{
    const uint8_t console = screen.console_attribute();
    set_colours(screen, (console & 0x0F) + ((console & 0x80) ? 16 : 0), h.screen_bg);
    screen.clear_screen();
    screen.fill_area(1, 1, 80, 25, h.screen_fg, h.screen_bg, h.screen_fill_char);

    int n = 0;
    int m = 0;
    for (int k = 1; k <= 3; ++k) {
        const std::string& line = h.title_lines[static_cast<size_t>(k - 1)];
        if (!line.empty()) {
            n = k;
            m = std::max(m, static_cast<int>(std::min<size_t>(line.size(), 70)));
        }
    }

    if (n > 0) {
        // Values the book builder never writes are drawn as the first of their kind.
        const int align = h.title_align <= right_aligned ? h.title_align : centred;
        const int placement = h.title_placement <= full_width ? h.title_placement : centre;
        const int frame_value = h.title_frame_style <= 9 ? h.title_frame_style : 0;
        const bool shadow = frame_value >= 5;
        const int frame_style = shadow ? frame_value - 5 : frame_value;

        std::array<std::string, 3> lines;
        for (int k = 1; k <= n; ++k)
            lines[static_cast<size_t>(k - 1)] = prepare(h.title_lines[static_cast<size_t>(k - 1)].substr(0, 70),
                                                        align, m + 2);

        int x = 0;
        int right_edge = 0;
        switch (placement) {
        case centre:
            x = (80 - (shadow ? m + 3 : m + 4)) / 2;
            right_edge = x + m + 3;
            break;
        case left:
            x = 2;
            right_edge = m + 5;
            break;
        case right:
            x = 80 - (shadow ? m + 5 : m + 4);
            right_edge = shadow ? 78 : 79;
            break;
        case full_width:
            x = 1;
            right_edge = shadow ? 78 : 80;
            // Full width: the lines are laid out again for the wider box. With a shadow a
            // centred line keeps the box's last two inner columns in the box colours.
            for (int k = 1; k <= n; ++k) {
                const std::string& title = h.title_lines[static_cast<size_t>(k - 1)];
                const int inner = shadow ? (align == centred ? 74 : 76) : 78;
                lines[static_cast<size_t>(k - 1)] = prepare(title.substr(0, 70), align, inner);
            }
            if (shadow)
                m = 74;
            break;
        }
        screen.draw_box(x, 1, right_edge, n + 2, h.title_frame_fg, h.title_frame_bg, frame_style);

        if (shadow) {
            const std::string block(1, static_cast<char>(shadow_block));
            for (int row = 2; row <= n + 2; ++row)
                screen.write_at(x + m + 4, row, h.shadow_fg, h.screen_bg, block);
            for (int col = x + 1; col <= x + m + 4; ++col)
                screen.write_at(col, n + 3, h.shadow_fg, h.screen_bg, block);
        }

        for (int k = 1; k <= n; ++k)
            screen.write_at(x + 1, k + 1, h.title_text_fg, h.title_text_bg, lines[static_cast<size_t>(k - 1)]);
    }

    screen.write_centered(1, 80, 25, h.bottom_fg, h.bottom_bg, key_hint);
}

} // namespace octavo
