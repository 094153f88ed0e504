// What the platform reads from real terminfo entries besides the frame capabilities, and the
// modes it sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/terminal_platform_impl.h"
#include "platform/terminal/terminfo_entry.h"

namespace octavo::terminal {
namespace {

// The entry of `term` loaded for a file, which has no size of its own.
class LoadedEntry {
public:
    explicit LoadedEntry(const char* term) : out_(std::tmpfile()), ok_(load_terminfo(term, fileno(out_))) {}
    ~LoadedEntry()
    {
        if (ok_)
            free_terminfo();
        std::fclose(out_);
    }
    bool ok() const { return ok_; }
    int fd() const { return fileno(out_); }

private:
    std::FILE* out_;
    bool ok_;
};

TEST(TerminfoEntry, MouseModesAsTheEntryNamesThem)
{
    struct Case {
        const char* term;
        const char* on;
        const char* off;
    };
    for (const Case& c : {Case{"xterm-256color", "\x1b[?1006;1000h", "\x1b[?1006;1000l"},
                          Case{"xterm", "\x1b[?1006;1000h", "\x1b[?1006;1000l"},
                          Case{"screen", "\x1b[?1000h", "\x1b[?1000l"},
                          Case{"tmux-256color", "\x1b[?1000h", "\x1b[?1000l"},
                          Case{"linux", "\x1b[?1000h", "\x1b[?1000l"}, Case{"vt100", "", ""}}) {
        LoadedEntry entry(c.term);
        ASSERT_TRUE(entry.ok()) << c.term;
        EXPECT_EQ(mouse_mode_text(true), c.on) << c.term;
        EXPECT_EQ(mouse_mode_text(false), c.off) << c.term;
    }
}

// Keys as real entries name them, split as the reader splits the terminal's input.
TEST(TerminfoEntry, KeysAsTheEntryNamesThem)
{
    struct Case {
        const char* term;
        const char* bytes;
        std::vector<TerminalInput> expected;
    };
    const auto key = [](int code) { return TerminalInput{TerminalInput::Kind::key, {true, code, false}, 0}; };
    const auto ch = [](int code) { return TerminalInput{TerminalInput::Kind::key, {false, code, false}, 0}; };
    const Case cases[] = {
        // The keypad in application mode types digits, where the entries name Home, PgDn, F5.
        {"xterm", "\x1bOw", {ch('7')}},
        {"xterm-256color", "\x1bOs", {ch('3')}},
        {"rxvt-unicode", "\x1bOq", {ch('1')}},
        {"vt100", "\x1bOt", {ch('4')}},
        {"vt100", "\x1bOy", {ch('9')}},
        {"xterm", "\x1bOA", {key(KEY_UP)}},
        {"xterm", "\x1bOM", {ch('\r')}},
        // Backspace and Delete both DEL: Backspace.
        {"putty-sco", "\x7f", {key(KEY_BACKSPACE)}},
        {"xterm-sco", "\x7f", {key(KEY_BACKSPACE)}},
        {"xterm", "\x7f", {key(KEY_BACKSPACE)}},
        // ESC [ M is F1 where the mouse reports in SGR form; a report where it names no key.
        {"putty-sco", "\x1b[M !!", {key(KEY_F(1)), ch(' '), ch('!'), ch('!')}},
        {"xterm-sco", "\x1b[Mx", {key(KEY_F(1)), ch('x')}},
        {"rxvt-unicode", "\x1b[M !!", {TerminalInput{TerminalInput::Kind::mouse, {}, BUTTON1_PRESSED, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + (c.bytes + 1));
        LoadedEntry entry(c.term);
        ASSERT_TRUE(entry.ok());
        InputSplitter splitter = terminal_input_splitter();
        splitter.feed(c.bytes, std::char_traits<char>::length(c.bytes));
        std::vector<TerminalInput> got;
        while (auto in = splitter.next(Waited::escape_delay))
            got.push_back(*in);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << i;
            EXPECT_EQ(got[i].key.function_key, c.expected[i].key.function_key) << i;
            EXPECT_EQ(got[i].key.code, c.expected[i].key.code) << i;
            EXPECT_EQ(got[i].key.alt, c.expected[i].key.alt) << i;
            EXPECT_EQ(got[i].button_state, c.expected[i].button_state) << i;
        }
    }
}

TEST(TerminfoEntry, SizeFromTheEnvironmentThenTheEntry)
{
    LoadedEntry entry("vt100");
    ASSERT_TRUE(entry.ok());
    setenv("COLUMNS", "132", 1);
    setenv("LINES", "43", 1);
    EXPECT_EQ(terminal_size(entry.fd()), (std::pair{132, 43}));
    // Nonsense in the environment counts for nothing.
    setenv("COLUMNS", "12x", 1);
    setenv("LINES", "-3", 1);
    EXPECT_EQ(terminal_size(entry.fd()), (std::pair{80, 24}));
    unsetenv("COLUMNS");
    unsetenv("LINES");
    EXPECT_EQ(terminal_size(entry.fd()), (std::pair{80, 24}));
}

TEST(TerminfoEntry, PaddingLeftOut)
{
    EXPECT_EQ(without_padding("\x1b[H$<5>\x1b[2J$<2*/>"), "\x1b[H\x1b[2J");
    LoadedEntry entry("vt100");
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(terminfo_text("clear"), "\x1b[H\x1b[J");
    EXPECT_EQ(terminfo_with("cup", 24, 0), "\x1b[25;1H");
    EXPECT_EQ(terminfo_text("smcup"), "");
}

TEST(TerminalModes, RawInputNoEchoAndOutputAsWritten)
{
    termios start{};
    start.c_iflag = ICRNL | IXON | BRKINT | PARMRK | IUTF8 | IMAXBEL;
    start.c_oflag = OPOST | ONLCR | OCRNL | OLCUC;
    start.c_cflag = CS8 | CREAD;
    start.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE;
    start.c_cc[VMIN] = 1;
    start.c_cc[VTIME] = 5;
    start.c_cc[VINTR] = 3;
    const termios modes = program_modes_from(start);
    EXPECT_EQ(modes.c_iflag, static_cast<tcflag_t>(IUTF8 | IMAXBEL));
    EXPECT_EQ(modes.c_oflag & OPOST, 0u);
    EXPECT_EQ(modes.c_cflag, start.c_cflag);
    EXPECT_EQ(modes.c_lflag, static_cast<tcflag_t>(ECHOE | ECHOK | ECHOCTL | ECHOKE | NOFLSH));
    EXPECT_EQ(modes.c_cc[VMIN], 0);
    EXPECT_EQ(modes.c_cc[VTIME], 0);
    EXPECT_EQ(modes.c_cc[VINTR], 3);
}

} // namespace
} // namespace octavo::terminal
