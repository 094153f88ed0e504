// The presenter on a real terminfo entry writing into a file: what reaches the terminal.
#include <gtest/gtest.h>

#include <clocale>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/presenter.h"
#include "platform/terminal/terminfo_entry.h"
#include "format/cp437.h"
#include "terminal_emulator.h"
#include "terminal_frames.h"

namespace octavo::terminal {
namespace {

// A screen of cols x rows (xterm-256color unless `term` says) whose output goes to a
// temporary file.
class CaptureScreen {
public:
    CaptureScreen(int cols, int rows, const char* term = "xterm-256color")
    {
        // The terminal platform writes its glyphs as UTF-8, whatever the locale it was given.
        std::setlocale(LC_CTYPE, "C.UTF-8");
        out_ = std::tmpfile();
        loaded_ = load_terminfo(term, fileno(out_));
        if (loaded_) {
            presenter.start(fileno(out_), true, cols, rows);
            presenter.enter(true);
            presenter.flush_held(); // apart from the first frame, for the tests to look at
        }
    }
    ~CaptureScreen()
    {
        if (loaded_)
            free_terminfo();
        std::fclose(out_);
    }
    bool ok() const { return loaded_; }

    // What was written since the last call.
    std::string written()
    {
        std::fflush(out_);
        const long end = std::ftell(out_);
        std::string text(static_cast<size_t>(end - read_), '\0');
        std::fseek(out_, read_, SEEK_SET);
        const size_t n = std::fread(text.data(), 1, text.size(), out_);
        text.resize(n);
        read_ = end;
        std::fseek(out_, 0, SEEK_END);
        return text;
    }

    Presenter presenter;

private:
    FILE* out_ = nullptr;
    bool loaded_ = false;
    long read_ = 0;
};

VideoMemory screen_of(uint8_t ch, uint8_t attr)
{
    VideoMemory v;
    for (Cell& c : v.cells)
        c = {ch, attr};
    return v;
}

// Text that ncurses cannot send as repeats of one character.
VideoMemory varied_screen(uint8_t attr)
{
    VideoMemory v;
    for (size_t i = 0; i < v.cells.size(); ++i)
        v.cells[i] = {static_cast<uint8_t>('a' + i % 26), attr};
    return v;
}

const CursorState hidden{1, 1, false, 6, 7};

// Whether some attribute sequence (ESC [ ... m) of `out` sets `attribute`, alone or among
// others: "38;5;130" is in ESC [38;5;130m and in ESC [0;38;5;130;48;5;16m, and "5" (blink)
// is not in ESC [38;5;130m.
bool sets_attribute(const std::string& out, const std::string& attribute)
{
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        const size_t end = out.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || out[end] != 'm')
            continue;
        std::vector<std::string> params;
        std::string params_text = out.substr(at + 2, end - at - 2) + ";";
        for (size_t from = 0, semi; (semi = params_text.find(';', from)) != std::string::npos; from = semi + 1)
            params.push_back(params_text.substr(from, semi - from));
        for (size_t i = 0; i < params.size(); ++i) {
            std::string one = params[i];
            if ((one == "38" || one == "48") && i + 2 < params.size() && params[i + 1] == "5") {
                one += ";5;" + params[i + 2]; // one colour in three numbers
                i += 2;
            }
            if (one == attribute)
                return true;
        }
    }
    return false;
}

TEST(TerminalPresenter, SendsGlyphsNotControlCodes)
{
    CaptureScreen s(80, 25);
    ASSERT_TRUE(s.ok());
    VideoMemory v = screen_of(' ', 0x07);
    const uint8_t data[] = {0x01, 0x1B, 0x0D, 0x07, 0x08, 0x0A, 0x7F, 0xDB, 0x00};
    for (size_t i = 0; i < sizeof data; ++i)
        v.at(static_cast<int>(i) + 1, 3) = {data[i], 0x07};
    s.written();
    s.presenter.present(v, hidden);
    const std::string out = s.written();
    for (const uint8_t byte : {0x01, 0x1B, 0x0D, 0x07, 0x08, 0x0A, 0x7F, 0xDB})
        EXPECT_NE(out.find(utf8_encode(cp437_to_unicode(byte))), std::string::npos) << int{byte};
    // No bell, backspace or DEL ever goes out; line feeds and escapes only as ncurses' own.
    for (const char c : {'\x07', '\x08', '\x7F'})
        EXPECT_EQ(out.find(c), std::string::npos) << int{c};
}

TEST(TerminalPresenter, SendsOnlyWhatChanged)
{
    CaptureScreen s(80, 25);
    ASSERT_TRUE(s.ok());
    VideoMemory v = varied_screen(0x17);
    s.presenter.present(v, hidden);
    const size_t first = s.written().size();
    EXPECT_GT(first, 2000u);

    s.presenter.present(v, hidden);
    EXPECT_LT(s.written().size(), 16u);

    v.at(40, 12) = {0x01, 0x17};
    s.presenter.present(v, hidden);
    const std::string one = s.written();
    EXPECT_NE(one.find(utf8_encode(cp437_to_unicode(0x01))), std::string::npos);
    EXPECT_LT(one.size(), 48u);

    // After a resize, a stop or a child program the terminal shows who knows what.
    s.presenter.redraw();
    EXPECT_GT(s.written().size(), first / 2);
}

TEST(TerminalPresenter, VgaColoursAndBlink)
{
    CaptureScreen s(80, 25);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.presenter.depth(), ColourDepth::xterm256);
    VideoMemory v = screen_of(' ', 0x07);
    v.at(1, 1) = {'B', 0x06}; // brown on black
    v.at(2, 1) = {'L', 0x9E}; // blinking yellow on blue
    s.presenter.present(v, hidden);
    const std::string out = s.written();
    EXPECT_TRUE(sets_attribute(out, "38;5;130")) << out;
    EXPECT_TRUE(sets_attribute(out, "38;5;227")) << out;
    EXPECT_TRUE(sets_attribute(out, "48;5;19")) << out;
    // Blink alone, or among the other attributes.
    EXPECT_TRUE(sets_attribute(out, "5")) << out;
}

// The depth each family of terminals gets, as the frame encoder's family tests assume it.
TEST(TerminalPresenter, ColourDepthOfEachFamily)
{
    for (const emulated::Family& f : emulated::terminal_families) {
        SCOPED_TRACE(f.term);
        CaptureScreen s(80, 25, f.term);
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(s.presenter.depth(), f.depth);
    }
}

// In a larger terminal the screen stands centred over margins in the terminal's own colours,
// through full redraws, scrolls and small changes, and again after a resize.
TEST(TerminalPresenter, LargerTerminalShowsTheScreenCentred)
{
    using namespace emulated;
    struct Size {
        int cols, rows;
    };
    for (const Size size : {Size{100, 30}, Size{80, 40}, Size{81, 25}, Size{132, 25}, Size{83, 26}}) {
        const std::string name = std::to_string(size.cols) + "x" + std::to_string(size.rows);
        SCOPED_TRACE(name);
        CaptureScreen s(size.cols, size.rows);
        ASSERT_TRUE(s.ok());
        const int ox = (size.cols - 80) / 2, oy = (size.rows - 25) / 2;
        Emulator t(size.cols, size.rows);
        // What the terminal showed before: coloured text everywhere.
        t.play("\x1b[0;37;41m" + std::string(static_cast<size_t>(size.cols * size.rows - 1), 'x') + "\x1b[H");
        s.written();
        Lcg rng;
        // The viewer's screens one line apart (scrolls where allowed), a changed cell, a
        // screen of anything, and a redraw.
        std::vector<VideoMemory> frames = {viewer_screen(1, 0x17, 0x30), viewer_screen(2, 0x17, 0x30),
                                           viewer_screen(5, 0x17, 0x30, 14), viewer_screen(4, 0x17, 0x30)};
        frames.push_back(frames.back());
        frames.back().at(80, 25) = {'#', 0x4E};
        frames.push_back(random_screen(rng));
        for (size_t i = 0; i < frames.size(); ++i) {
            s.presenter.present(frames[i], CursorState{10, 3, true, 6, 7});
            t.play(s.written());
            expect_shows(t, frames[i], s.presenter.depth(), name + " frame " + std::to_string(i), false, ox, oy);
            expect_plain_margins(t, ox, oy, name + " frame " + std::to_string(i));
            EXPECT_EQ(t.col(), ox + 10);
            EXPECT_EQ(t.row(), oy + 3);
        }
        s.presenter.redraw();
        t.play(s.written());
        expect_shows(t, frames.back(), s.presenter.depth(), name + " redrawn", false, ox, oy);
        expect_plain_margins(t, ox, oy, name + " redrawn");
        // Presses: the margin is nowhere, the screen's corners are its own.
        EXPECT_EQ(s.presenter.screen_cell(ox, oy), (std::pair{0, 0}));
        EXPECT_EQ(s.presenter.screen_cell(ox + 79, oy + 24), (std::pair{79, 24}));
        if (ox > 0) {
            EXPECT_FALSE(s.presenter.screen_cell(ox - 1, oy + 3).has_value());
        }
        if (oy > 0) {
            EXPECT_FALSE(s.presenter.screen_cell(ox + 3, oy - 1).has_value());
        }
        EXPECT_FALSE(s.presenter.screen_cell(ox + 80, oy).has_value());
        EXPECT_FALSE(s.presenter.screen_cell(ox, oy + 25).has_value());
    }
}

TEST(TerminalPresenter, ResizedTerminalCentresTheScreenAgain)
{
    using namespace emulated;
    CaptureScreen s(80, 25);
    ASSERT_TRUE(s.ok());
    const VideoMemory v = viewer_screen(3, 0x17, 0x30);
    s.presenter.present(v, hidden);
    s.written();
    s.presenter.resized(120, 35);
    s.presenter.redraw();
    Emulator t(120, 35);
    t.play("\x1b[0;37;41m" + std::string(120 * 35 - 1, 'x'));
    t.play(s.written());
    expect_shows(t, v, s.presenter.depth(), "120x35", false, 20, 5);
    expect_plain_margins(t, 20, 5, "120x35");
    // Back to 80x25: the top left again, every cell as before.
    s.presenter.resized(80, 25);
    s.presenter.redraw();
    Emulator back;
    back.play(s.written());
    expect_shows(back, v, s.presenter.depth(), "80x25", true);
    EXPECT_EQ(s.presenter.screen_cell(0, 0), (std::pair{0, 0}));
}

TEST(SmallTerminalNotice, NamesTheSizeNeededAndTheSizeNow)
{
    EXPECT_EQ(small_terminal_notice(60, 20), "Octavo needs a terminal of at least 80x25 (now 60x20).");
}

TEST(TerminalPresenter, SmallTerminalShowsTheNoticeInstead)
{
    CaptureScreen s(60, 20);
    ASSERT_TRUE(s.ok());
    VideoMemory v = screen_of('x', 0x17);
    v.at(1, 1) = {0x01, 0x17};
    s.presenter.present(v, hidden);
    const std::string out = s.written();
    EXPECT_NE(out.find("Octavo needs a terminal of at least 80x25 (now 60x20)."), std::string::npos);
    EXPECT_EQ(out.find(utf8_encode(cp437_to_unicode(0x01))), std::string::npos);

    s.presenter.resized(80, 25);
    s.presenter.present(v, hidden);
    EXPECT_NE(s.written().find(utf8_encode(cp437_to_unicode(0x01))), std::string::npos);

    // No cells at all: nothing to draw on, nothing to crash on.
    s.presenter.resized(0, 0);
    s.presenter.present(v, hidden);
    s.presenter.resized(1, 1);
    s.presenter.present(v, hidden);
    EXPECT_NE(s.written().find("O"), std::string::npos);
}

TEST(TerminalPresenter, TakesTheScreenAndGivesItBack)
{
    struct Case {
        const char* term;
        const char* charsets; // set up once, at start
        const char* enters;   // what taking the terminal sends, before the first frame
        const char* leaves;   // what giving it back sends, ending at the line's first column
    };
    for (const Case& c : {
             Case{"xterm-256color", "",
                  "\x1b[?1049h\x1b[22;0;0t\x1b[1;25r\x1b(B\x1b[m\x1b[4l\x1b[?7h\x1b[?1h\x1b=\x1b[39;49m",
                  "\x1b(B\x1b[m\x1b[1;25r\x1b[?12l\x1b[?25h\x1b[39;49m\x1b[25;1H\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t\r"},
             Case{"screen", "\x1b(B\x1b)0", "\x1b[?1049h\x1b[1;25r\x1b[m\x0f\x1b[4l\x1b[?1h\x1b=\x1b[39;49m",
                  "\x1b[m\x0f\x1b[1;25r\x1b[34h\x1b[?25h\x1b[39;49m\x1b[25;1H\x1b[?1l\x1b>\x1b[?1049l\r"},
             // No alternate screen and no keypad mode: the cursor still ends on the bottom line,
             // emptied for the shell's prompt, since the last frame stays on the screen.
             Case{"linux", "\x1b)0", "\x1b[1;25r\x1b[m\x0f\x1b[4l\x1b[?7h\x1b[39;49m",
                  "\x1b[m\x0f\x1b[1;25r\x1b[?25h\x1b[?0c\x1b[39;49m\x1b[25;1H\x1b[K\r"},
             // No colours: the default pair is not asked for.
             Case{"vt100", "\x1b(B\x1b)0", "\x1b[1;25r\x1b[m\x0f\x1b[?7h\x1b[?1h\x1b=",
                  "\x1b[m\x0f\x1b[1;25r\x1b[25;1H\x1b[K\x1b[?1l\x1b>\r"},
         }) {
        CaptureScreen s(80, 25, c.term);
        ASSERT_TRUE(s.ok()) << c.term;
        EXPECT_EQ(s.written(), std::string(c.charsets) + c.enters) << c.term;
        s.presenter.present(screen_of('x', 0x17), hidden);
        s.written();
        s.presenter.leave();
        EXPECT_EQ(s.written(), c.leaves) << c.term;
        // Taken back after a child or a stop: the same modes again.
        s.presenter.enter(false);
        s.presenter.flush_held();
        EXPECT_EQ(s.written(), c.enters) << c.term;
    }
}

// Each write a message of its own: taking the terminal, the modes asked for and the first
// frame reach it in one write, and so do the modes switched off and giving it back.
TEST(TerminalPresenter, TakingTheTerminalGoesOutWithTheFirstFrame)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    ASSERT_TRUE(load_terminfo("xterm-256color", fds[0]));
    const auto messages = [&] {
        std::vector<std::string> got;
        char buffer[65536];
        for (ssize_t n; (n = recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            got.emplace_back(buffer, static_cast<size_t>(n));
        return got;
    };
    {
        Presenter p;
        p.start(fds[0], true, 80, 25);
        p.enter(true);
        p.send_with_next("<on>");
        EXPECT_TRUE(messages().empty());
        p.present(screen_of('x', 0x17), hidden);
        std::vector<std::string> got = messages();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].rfind("\x1b[?1049h", 0), 0u);
        const size_t on = got[0].find("<on>");
        ASSERT_NE(on, std::string::npos);
        EXPECT_NE(got[0].find("xxxxxxxx", on), std::string::npos); // the frame after the modes
        p.flush_held();
        EXPECT_TRUE(messages().empty()); // nothing held, nothing written
        p.send_with_next("<off>");
        p.leave();
        got = messages();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].rfind("<off>\x1b(B\x1b[m", 0), 0u);
        EXPECT_EQ(got[0].back(), '\r');
    }
    free_terminfo();
    close(fds[0]);
    close(fds[1]);
}

std::string row_text(const emulated::Emulator& t, int row)
{
    std::string text;
    for (int col = 1; col <= t.cols(); ++col)
        text += static_cast<char>(t.at(col, row).ch);
    return text;
}

TEST(TerminalPresenter, NoticeWrappedBetweenWordsOverTheRowsWrittenOnce)
{
    struct Case {
        int cols, rows;
        std::vector<std::string> shown; // what the rows show, blanks at their ends dropped
    };
    const Case cases[] = {
        {30, 4, {"Octavo needs a terminal of at", "least 80x25 (now 30x4).", "", ""}},
        {40, 10, {"Octavo needs a terminal of at least", "80x25 (now 40x10).", "", "", "", "", "", "", "", ""}},
        {20, 3, {"Octavo needs a", "terminal of at least", "80x25 (now 20x3)."}},
        {5, 3, {"Octav", "o", "needs"}}, // a word wider than the row is cut; the rest left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cols << "x" << c.rows);
        CaptureScreen s(c.cols, c.rows);
        ASSERT_TRUE(s.ok());
        s.written();
        s.presenter.present(screen_of('x', 0x17), hidden);
        emulated::Emulator t(c.cols, c.rows);
        t.play(s.written());
        std::vector<std::string> shown;
        for (int row = 1; row <= c.rows; ++row) {
            std::string text = row_text(t, row);
            text.erase(text.find_last_not_of(' ') + 1);
            shown.push_back(text);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(t.cursor_visible());
    }
    CaptureScreen s(30, 4);
    ASSERT_TRUE(s.ok());
    s.written();
    const VideoMemory v = screen_of('x', 0x17);
    s.presenter.present(v, hidden);
    s.written();
    // Nothing changed: nothing more is written.
    s.presenter.present(v, hidden);
    EXPECT_EQ(s.written(), "");
    // Drawn again once the terminal's contents are unknown.
    s.presenter.invalidate();
    s.presenter.present(v, hidden);
    EXPECT_NE(s.written().find("Octavo needs a terminal of at"), std::string::npos);
}

} // namespace
} // namespace octavo::terminal
