// The frame encoder's bytes played on a small ANSI terminal emulator: the screen must come
// out as video memory says, and scrolls and small changes must cost little.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/frame_encoder.h"
#include "format/cp437.h"

using namespace octavo;
using namespace octavo::terminal;

namespace {

// Just the ANSI sequences an xterm understands, with background colour erase and a
// cursor that waits at the right margin before it wraps; or, as older terminals, erasing
// in the default colours and wrapping at once.
class Emulator {
public:
    bool erases_in_background = true;
    bool wraps_at_once = false;

    struct Pen {
        int fg = -1, bg = -1; // -1: the terminal's own colour
        bool bold = false, blink = false, reverse = false;
    };
    struct Glyph {
        char32_t ch = U'?';
        Pen pen;
    };

    Emulator() { grid_.assign(screen_rows, std::vector<Glyph>(screen_cols)); }

    void play(const std::string& bytes)
    {
        size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1b) {
                i = escape(bytes, i + 1);
            } else if (b == '\r') {
                col_ = 0, pending_ = false, ++i;
            } else if (b == '\n') {
                line_feed(), ++i;
            } else {
                ASSERT_GE(b, 0x20) << "control byte " << int(b) << " on the wire";
                const auto c = utf8_decode(bytes, i);
                ASSERT_TRUE(c.has_value());
                print(*c);
            }
        }
    }

    const Glyph& at(int col, int row) const { return grid_[row - 1][col - 1]; }
    int row() const { return row_ + 1; }
    int col() const { return col_ + 1; }
    bool cursor_visible() const { return cursor_visible_; }

private:
    size_t escape(const std::string& s, size_t i)
    {
        if (s.compare(i, 2, "(B") == 0)
            return i + 2;
        if (s[i] == 'M') {
            if (row_ == top_)
                scroll_down();
            else if (row_ > 0)
                --row_;
            pending_ = false;
            return i + 1;
        }
        EXPECT_EQ(s[i], '[') << "unknown escape";
        ++i;
        const bool priv = s[i] == '?';
        if (priv)
            ++i;
        std::vector<int> p;
        std::string num;
        bool have = false;
        while (i < s.size() && (isdigit(static_cast<unsigned char>(s[i])) || s[i] == ';')) {
            if (s[i] == ';') {
                p.push_back(have ? std::stoi(num) : 0);
                num.clear(), have = false;
            } else {
                num += s[i], have = true;
            }
            ++i;
        }
        p.push_back(have ? std::stoi(num) : 0);
        const char f = s[i];
        const auto arg = [&](size_t k, int dflt) { return k < p.size() && p[k] != 0 ? p[k] : dflt; };
        pending_ = false;
        if (priv) {
            if (p.back() == 25)
                cursor_visible_ = f == 'h';
        } else if (f == 'H') {
            row_ = arg(0, 1) - 1, col_ = arg(1, 1) - 1;
        } else if (f == 'd') {
            row_ = arg(0, 1) - 1;
        } else if (f == 'G') {
            col_ = arg(0, 1) - 1;
        } else if (f == 'C') {
            col_ = std::min(screen_cols - 1, col_ + arg(0, 1));
        } else if (f == 'r') {
            top_ = arg(0, 1) - 1, bottom_ = arg(1, screen_rows) - 1;
            row_ = col_ = 0;
        } else if (f == 'J') {
            EXPECT_EQ(p[0], 2);
            for (auto& line : grid_)
                for (auto& g : line)
                    g = blank();
        } else if (f == 'K') {
            for (int c = col_; c < screen_cols; ++c)
                grid_[row_][c] = blank();
        } else if (f == 'm') {
            sgr(p);
        } else {
            ADD_FAILURE() << "unknown sequence ending in " << f;
        }
        return i + 1;
    }

    void sgr(const std::vector<int>& p)
    {
        for (size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            if (v == 0)
                pen_ = Pen{};
            else if (v == 1)
                pen_.bold = true;
            else if (v == 5)
                pen_.blink = true;
            else if (v == 7)
                pen_.reverse = true;
            else if (v == 27)
                pen_.reverse = false;
            else if (v >= 30 && v <= 37)
                pen_.fg = v - 30;
            else if (v >= 90 && v <= 97)
                pen_.fg = v - 90 + 8;
            else if (v >= 40 && v <= 47)
                pen_.bg = v - 40;
            else if (v >= 100 && v <= 107)
                pen_.bg = v - 100 + 8;
            else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5)
                (v == 38 ? pen_.fg : pen_.bg) = p[k + 2], k += 2;
            else
                ADD_FAILURE() << "unknown attribute " << v;
        }
    }

    // Erasing under reverse video differs between terminals: the encoder must not do it.
    Glyph blank() const
    {
        EXPECT_FALSE(pen_.reverse) << "erase under reverse video";
        Glyph g{U' ', Pen{}};
        g.pen.bg = erases_in_background ? pen_.bg : -1;
        return g;
    }
    void line_feed()
    {
        pending_ = false;
        if (row_ == bottom_)
            scroll_up();
        else if (row_ < screen_rows - 1)
            ++row_;
    }
    void scroll_up()
    {
        for (int r = top_; r < bottom_; ++r)
            grid_[r] = grid_[r + 1];
        grid_[bottom_].assign(screen_cols, blank());
    }
    void scroll_down()
    {
        for (int r = bottom_; r > top_; --r)
            grid_[r] = grid_[r - 1];
        grid_[top_].assign(screen_cols, blank());
    }
    void print(char32_t c)
    {
        if (pending_) {
            col_ = 0;
            line_feed();
        }
        grid_[row_][col_] = Glyph{c, pen_};
        if (col_ < screen_cols - 1)
            ++col_;
        else if (!wraps_at_once)
            pending_ = true;
        else
            col_ = 0, line_feed(); // in the bottom right corner this scrolls the screen
    }

    std::vector<std::vector<Glyph>> grid_;
    Pen pen_;
    int row_ = 0, col_ = 0, top_ = 0, bottom_ = screen_rows - 1;
    bool pending_ = false;
    bool cursor_visible_ = true;
};

// Every cell shows its glyph and colours (a blank only its background).
// Where the last cell scrolls the screen, the encoder leaves it alone: `skip_last_cell`.
void expect_shows(const Emulator& t, const VideoMemory& v, ColourDepth depth, const std::string& when,
                  bool skip_last_cell = false)
{
    for (int row = 1; row <= screen_rows; ++row)
        for (int col = 1; col <= screen_cols; ++col) {
            if (skip_last_cell && row == screen_rows && col == screen_cols)
                continue;
            const Cell cell = v.at(col, row);
            const Emulator::Glyph& g = t.at(col, row);
            char32_t want = cp437_to_unicode(cell.ch);
            if (want < 0x20 || want == 0x7F)
                want = U' ';
            const int fg = cell.attr & 15, bg = (cell.attr >> 4) & 7;
            const bool blank = want == U' ' || want == 0xA0;
            SCOPED_TRACE(when + ": cell " + std::to_string(col) + "," + std::to_string(row));
            ASSERT_EQ(g.ch, want);
            if (depth == ColourDepth::none) {
                ASSERT_EQ(g.pen.reverse, bg > fg);
                ASSERT_EQ(g.pen.bold, (fg & 8) != 0);
                continue;
            }
            // Reverse video swaps the colours a cell shows.
            const int shown_fg = g.pen.reverse ? g.pen.bg : g.pen.fg;
            const int shown_bg = g.pen.reverse ? g.pen.fg : g.pen.bg;
            ASSERT_EQ(shown_bg, terminal_colour(depth, bg, false).number);
            if (blank)
                continue;
            ASSERT_EQ(shown_fg, terminal_colour(depth, fg, true).number);
            ASSERT_EQ(g.pen.bold, terminal_colour(depth, fg, true).bold);
            ASSERT_EQ(g.pen.blink, (cell.attr & 0x80) != 0);
        }
}

struct Lcg {
    uint32_t s = 7;
    uint32_t next(uint32_t n) { return s = s * 1103515245u + 12345u, ((s >> 16) & 0x7FFF) % n; }
};

std::string line_text(int n)
{
    std::string t = "Line " + std::to_string(n) + " of the chapter, with some words to read";
    t.resize(static_cast<size_t>(40 + n % 37), static_cast<char>('a' + n % 26));
    t.resize(screen_cols, ' ');
    return t;
}

// A viewer's screen: chapter lines from `top` on rows 1..24, a status line on row 25.
// The blanks after every third line may be in another foreground (as after emphasis).
VideoMemory viewer_screen(int top, uint8_t text_attr = 0x07, uint8_t status_attr = 0x70, int tail_fg = -1)
{
    VideoMemory v;
    for (int row = 1; row <= 24; ++row) {
        const int n = top + row - 1;
        const std::string t = line_text(n);
        const size_t end = t.find_last_not_of(' ') + 1;
        for (int col = 1; col <= screen_cols; ++col) {
            const bool tail = static_cast<size_t>(col) > end && tail_fg >= 0 && n % 3 == 0;
            const auto attr = static_cast<uint8_t>(tail ? (text_attr & 0xF0) | tail_fg : text_attr);
            v.at(col, row) = Cell{static_cast<uint8_t>(t[static_cast<size_t>(col - 1)]), attr};
        }
    }
    std::string status = "      " + std::to_string(top) + "/790";
    status.resize(18, ' ');
    status += "\x18\x19 PgUp PgDn Home End   F1-Help   Q-Quit";
    status.resize(screen_cols, ' ');
    for (int col = 1; col <= screen_cols; ++col)
        v.at(col, 25) = Cell{static_cast<uint8_t>(status[static_cast<size_t>(col - 1)]), status_attr};
    return v;
}

VideoMemory random_screen(Lcg& rng)
{
    VideoMemory v;
    for (Cell& c : v.cells)
        c = Cell{static_cast<uint8_t>(rng.next(256)), static_cast<uint8_t>(rng.next(256))};
    return v;
}

const CursorState hidden{1, 1, false};

struct Terminal {
    explicit Terminal(ColourDepth depth) : caps(ansi_caps(depth)) {}
    size_t show(const VideoMemory& v, const CursorState& cursor = hidden)
    {
        const std::string bytes = encode_frame(caps, model, v, cursor);
        emulator.play(bytes);
        return bytes.size();
    }
    TerminalCaps caps;
    TerminalModel model;
    Emulator emulator;
};

} // namespace

// Frames of every kind, one after the other: each must end with the terminal showing
// exactly the video memory.
void show_frames_of_every_kind(Terminal& t, ColourDepth depth, bool skip_last_cell)
{
    Lcg rng;
    int top = 1;
    VideoMemory v = viewer_screen(top);
    t.show(v);
    expect_shows(t.emulator, v, depth, "first screen", skip_last_cell);
    for (int step = 0; step < 120; ++step) {
        const uint32_t kind = rng.next(8);
        if (kind == 0)
            top += 1;
        else if (kind == 1)
            top = std::max(1, top - 1);
        else if (kind == 2)
            top += 24;
        else if (kind == 3)
            top += static_cast<int>(rng.next(5)) - 2;
        if (kind <= 3) {
            v = viewer_screen(std::max(1, top), step % 17 == 0 ? 0x1E : 0x07, 0x70, step % 2 == 0 ? 14 : -1);
        } else if (kind == 4) {
            v = random_screen(rng);
        } else if (kind == 5) {
            for (int k = 0; k < 30; ++k)
                v.at(static_cast<int>(rng.next(80)) + 1, static_cast<int>(rng.next(25)) + 1) =
                    Cell{static_cast<uint8_t>(rng.next(256)), static_cast<uint8_t>(rng.next(256))};
        } else if (kind == 6) {
            for (int col = 30; col <= 50; ++col) // a window opened over the text
                for (int row = 5; row <= 15; ++row)
                    v.at(col, row) = Cell{' ', 0x4F};
        }
        const CursorState cursor{static_cast<int>(rng.next(80)) + 1, static_cast<int>(rng.next(25)) + 1, kind == 7};
        t.show(v, cursor);
        expect_shows(t.emulator, v, depth, "step " + std::to_string(step), skip_last_cell);
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_EQ(t.emulator.cursor_visible(), cursor.visible);
        if (cursor.visible) {
            EXPECT_EQ(t.emulator.row(), cursor.row);
            EXPECT_EQ(t.emulator.col(), cursor.col);
        }
    }
}

TEST(FrameEncoder, EveryFrameShowsVideoMemoryExactly)
{
    for (ColourDepth depth : {ColourDepth::xterm256, ColourDepth::sixteen, ColourDepth::eight, ColourDepth::none}) {
        SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)));
        Terminal t(depth);
        show_frames_of_every_kind(t, depth, false);
    }
}

// A terminal that erases in its own colours and scrolls when its last cell is written: the
// encoder must draw scrolled-in and cleared rows itself and never write that cell.
TEST(FrameEncoder, OlderTerminalsGetTheSameScreens)
{
    for (ColourDepth depth : {ColourDepth::xterm256, ColourDepth::none}) {
        SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)));
        Terminal t(depth);
        t.caps.erases_in_background = false;
        t.caps.last_cell_safe = false;
        t.emulator.erases_in_background = false;
        t.emulator.wraps_at_once = true;
        show_frames_of_every_kind(t, depth, true);
    }
}

TEST(FrameEncoder, AnUnchangedScreenSendsNothing)
{
    Terminal t(ColourDepth::xterm256);
    t.show(viewer_screen(5));
    EXPECT_EQ(t.show(viewer_screen(5)), 0u);
}

// One line down: the terminal scrolls the text rows, and only the new line and the changed
// digit of the position field travel; the status line stays where it is.
// Blanks that differ only in their unseen foreground must not hide a scroll either.
TEST(FrameEncoder, OneLineScrollSendsTheNewLineNotTheScreen)
{
    for (int tail_fg : {-1, 14})
        for (int direction : {1, -1}) {
            SCOPED_TRACE("direction " + std::to_string(direction) + ", tail " + std::to_string(tail_fg));
            Terminal t(ColourDepth::xterm256);
            t.show(viewer_screen(100, 0x07, 0x70, tail_fg));
            const int top = 100 + direction;
            const size_t bytes = t.show(viewer_screen(top, 0x07, 0x70, tail_fg));
            expect_shows(t.emulator, viewer_screen(top, 0x07, 0x70, tail_fg), ColourDepth::xterm256, "after");
            const std::string fresh = line_text(direction > 0 ? top + 23 : top);
            const size_t visible = fresh.find_last_not_of(' ') + 1;
            EXPECT_LT(bytes, visible + 50);
            // The next line down, with the region already set: less again.
            const size_t again = t.show(viewer_screen(top + direction, 0x07, 0x70, tail_fg));
            EXPECT_LT(again, visible + 40);
        }
}

TEST(FrameEncoder, AChangedDigitSendsOneCellAndAMove)
{
    Terminal t(ColourDepth::xterm256);
    VideoMemory v = viewer_screen(1);
    t.show(v);
    v.at(7, 25).ch = '2';
    const size_t bytes = t.show(v);
    expect_shows(t.emulator, v, ColourDepth::xterm256, "after the digit");
    EXPECT_LE(bytes, 8u); // ESC [ 25 ; 7 H and the digit: the attribute is still in force
}

TEST(FrameEncoder, ReleaseGivesBackAPlainTerminalAndForgetsTheScreen)
{
    Terminal t(ColourDepth::sixteen);
    t.show(viewer_screen(1));
    t.show(viewer_screen(2)); // leaves a scrolling region set
    const std::string bytes = encode_release(t.caps, t.model, screen_rows);
    EXPECT_NE(bytes.find("\x1b[1;25r"), std::string::npos);
    EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos);
    EXPECT_FALSE(t.model.valid);
    Emulator fresh; // another program may have drawn anything meanwhile
    const std::string again = encode_frame(t.caps, t.model, viewer_screen(2), hidden);
    fresh.play(again);
    expect_shows(fresh, viewer_screen(2), ColourDepth::sixteen, "after release");
}
