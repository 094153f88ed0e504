// A small program on the terminal platform for the end-to-end tests: it draws glyphs and
// colours through the screen services and shows each KeyCode it reads.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/terminal/terminal_platform.h"
#include "screen/screen.h"
#include "base/run_time_error.h"

namespace {

using octavo::Screen;

void draw_frame_screen(Screen& screen)
{
    screen.clear_area(1, 1, 80, 25, 7, 0);
    screen.draw_box(1, 1, 80, 24, 15, 1, 2);
    screen.write_centered(1, 80, 1, 14, 1, " Terminal probe ");
    // Smiley, full block, shades and single-line box pieces, straight from CP437.
    screen.write_at(3, 3, 15, 1, "Glyphs: \x01 \xdb \xb0\xb1\xb2 \xda\xc4\xbf\xb3\xc0\xd9 \x03\x04\x05\x06");
    screen.write_at(3, 5, 1, 0, "Blue on black");
    screen.write_at(3, 6, 6, 0, "Brown on black");
    screen.write_at(3, 7, 14, 4, "Yellow on red");
    for (int colour = 0; colour < 16; ++colour)
        screen.fill_area(3 + colour * 3, 9, 4 + colour * 3, 9, colour, colour & 7, '\xdb');
    screen.write_at(3, 11, 15, 1, "Keys: q quits, A aborts, s scrolls, p pages, r rewrites a row");
    for (int row = 13; row <= 23; ++row)
        screen.write_at(3, row, 7, 1, "Line " + std::to_string(row));
    screen.write_at(1, 25, 0, 7, std::string(80, ' '));
    screen.write_at(2, 25, 0, 7, "Ready");
    screen.hide_cursor();
}

// Rows 13..23 move up by one, a new line enters at the bottom: a viewer's one-line scroll.
void scroll_lines(Screen& screen, int& next_line)
{
    for (int row = 13; row < 23; ++row)
        for (int col = 2; col < 80; ++col)
            screen.video().at(col, row) = screen.video().at(col, row + 1);
    screen.clear_area(2, 23, 79, 23, 7, 1);
    screen.write_at(3, 23, 7, 1, "Line " + std::to_string(next_line++));
}

void page_lines(Screen& screen, int& next_line)
{
    for (int row = 13; row <= 23; ++row) {
        screen.clear_area(2, row, 79, row, 7, 1);
        screen.write_at(3, row, 7, 1, "Line " + std::to_string(next_line++));
    }
}

// Full-width text for row `row` of a made-up page numbered n: what a chapter line looks like.
std::string text_line(int n)
{
    std::string s = "Line " + std::to_string(n) + ": the quick brown fox jumps over the lazy dog, again and";
    return s + std::string(80 - s.size(), ' ');
}

// The keys S, R and F change the screen and nothing else (no key echo), so that the bytes
// a change costs can be measured alone: S scrolls rows 1..24 up by a line, R rewrites row
// 12, F writes all 24 rows anew.
bool measured_change(Screen& screen, int code, int& next_line)
{
    if (code == 'S') {
        for (int row = 1; row < 24; ++row)
            for (int col = 1; col <= 80; ++col)
                screen.video().at(col, row) = screen.video().at(col, row + 1);
        screen.write_at(1, 24, 7, 1, text_line(next_line++));
    } else if (code == 'R') {
        screen.write_at(1, 12, 14, 1, text_line(next_line++));
    } else if (code == 'F') {
        for (int row = 1; row <= 24; ++row)
            screen.write_at(1, row, 7, 1, text_line(next_line++));
    } else {
        return false;
    }
    return true;
}

int run(Screen& screen)
{
    draw_frame_screen(screen);
    int count = 0;
    int next_line = 24;
    std::deque<int> recent;
    for (;;) {
        bool typed = false; // characters beyond ASCII are shown too: the probe shows their decoding
        const int code = screen.get_key_or_character(typed);
        if (measured_change(screen, code, next_line))
            continue;
        ++count;
        recent.push_back(code);
        if (recent.size() > 8)
            recent.pop_front();
        std::string history = "Last keys:";
        for (const int k : recent)
            history += " " + std::to_string(k);
        screen.write_at(3, 10, 15, 1, history + std::string(70 - history.size(), ' '));
        screen.write_at(1, 25, 0, 7, std::string(80, ' '));
        screen.write_at(2, 25, 0, 7, "Key #" + std::to_string(count) + ": " + std::to_string(code));
        if (code == 'q')
            return 0;
        if (code == 'A')
            std::abort(); // a program dying of a fault must still leave the terminal usable
        if (code == 's')
            scroll_lines(screen, next_line);
        else if (code == 'p')
            page_lines(screen, next_line);
        else if (code == 'r')
            screen.write_at(3, 12, 10, 1, "Row rewritten " + std::to_string(count));
        else if (code == 'c') {
            screen.move_cursor(10, 12);
            screen.show_cursor();
        }
    }
}

} // namespace

int main()
{
    auto platform = octavo::make_terminal_platform();
    Screen screen(*platform);
    int status = 0;
    std::string said;
    try {
        status = run(screen);
    } catch (const octavo::RunTimeError& e) {
        said = "probe: run-time error " + std::to_string(e.code);
        status = 1;
    } catch (const octavo::Terminated& t) {
        said = "probe: terminated by signal " + std::to_string(t.signal_number);
        status = 128 + t.signal_number;
    }
    platform->restore_video();
    if (!said.empty())
        std::printf("%s\n", said.c_str());
    return status;
}
