// What the platform reads from real terminfo entries besides the frame capabilities, and the
// modes it sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminal_platform_impl.h"
#include "platform/terminal/terminfo_entry.h"
#include "terminal_inputs.h"
#include "support/temp_dir.h"
// Last: its capability macros (cursor_address, lines) would rename what the headers above name.
#include <term.h>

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

using Numbers = std::vector<std::pair<std::string, int>>;
using Strings = std::vector<std::pair<std::string, std::string>>;

void put_16(std::string& out, int value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The place of capability `cap` in terminfo's order, as the library names them.
int capability_index(const char* const* names, const std::string& cap)
{
    for (int i = 0; names[i] != nullptr; ++i)
        if (cap == names[i])
            return i;
    ADD_FAILURE() << "no capability " << cap;
    return 0;
}

// An entry of `name` with only these numbers and strings, in terminfo's compiled form:
// a header of six counts, the names, the numbers, the offsets of the strings and their table.
std::string compiled_entry(const std::string& name, const Numbers& numbers, const Strings& strings)
{
    std::vector<int> number_values, string_offsets;
    for (const auto& [cap, value] : numbers) {
        const size_t i = static_cast<size_t>(capability_index(numnames, cap));
        number_values.resize(std::max(number_values.size(), i + 1), -1);
        number_values[i] = value;
    }
    std::string table;
    for (const auto& [cap, text] : strings) {
        const size_t i = static_cast<size_t>(capability_index(strnames, cap));
        string_offsets.resize(std::max(string_offsets.size(), i + 1), -1);
        string_offsets[i] = static_cast<int>(table.size());
        table += text;
        table.push_back('\0');
    }
    const std::string names = name + "|made for a test";
    std::string out;
    for (const size_t count : {size_t{0432}, names.size() + 1, size_t{0}, number_values.size(), string_offsets.size(),
                               table.size()})
        put_16(out, static_cast<int>(count));
    out += names;
    out.push_back('\0');
    if (out.size() % 2 != 0)
        out.push_back('\0'); // the numbers start on an even byte
    for (const int n : number_values)
        put_16(out, n);
    for (const int offset : string_offsets)
        put_16(out, offset);
    return out + table;
}

// Entries made for a test, found first while it lives (TERMINFO names their directory).
class MadeEntries {
public:
    MadeEntries()
    {
        if (const char* old = std::getenv("TERMINFO"))
            old_ = old;
        setenv("TERMINFO", dir_.path().c_str(), 1);
    }
    ~MadeEntries()
    {
        if (old_)
            setenv("TERMINFO", old_->c_str(), 1);
        else
            unsetenv("TERMINFO");
    }
    void make(const std::string& name, const Numbers& numbers, const Strings& strings) const
    {
        dir_.write(name.substr(0, 1) + "/" + name, compiled_entry(name, numbers, strings));
    }

private:
    testing::TempDir dir_;
    std::optional<std::string> old_;
};

// The depth comes from the count of colours where the entry can set a foreground and a
// background by number (setaf, setab), the only colour strings the frames send; its colour
// pairs count for nothing, as the reader makes none.
TEST(TerminfoEntry, ColourDepthFromTheColoursAndTheStringsThatSetThem)
{
    const std::string setaf = "\x1b[3%p1%dm", setab = "\x1b[4%p1%dm";
    struct Case {
        const char* term;
        Numbers numbers;
        Strings strings; // with no numbers and strings: the system's entry of `term`
        ColourDepth depth;
    };
    const Case cases[] = {
        {"colours256-pairs64", {{"colors", 256}, {"pairs", 64}}, {{"setaf", setaf}, {"setab", setab}}, ColourDepth::xterm256},
        {"colours16-pairs8", {{"colors", 16}, {"pairs", 8}}, {{"setaf", setaf}, {"setab", setab}}, ColourDepth::sixteen},
        {"colours8-no-pairs", {{"colors", 8}}, {{"setaf", setaf}, {"setab", setab}}, ColourDepth::eight},
        {"colours7", {{"colors", 7}, {"pairs", 64}}, {{"setaf", setaf}, {"setab", setab}}, ColourDepth::none},
        {"no-colour-count", {}, {{"setaf", setaf}, {"setab", setab}}, ColourDepth::none},
        {"foreground-only", {{"colors", 256}, {"pairs", 32767}}, {{"setaf", setaf}}, ColourDepth::none},
        {"setf-setb-only", {{"colors", 256}, {"pairs", 32767}}, {{"setf", setaf}, {"setb", setab}}, ColourDepth::none},
        {"minitel1", {}, {}, ColourDepth::eight}, // colors#8, pairs#8
        {"qansi", {}, {}, ColourDepth::none},     // setf and setb alone
    };
    MadeEntries made;
    for (const Case& c : cases)
        if (!c.numbers.empty() || !c.strings.empty())
            made.make(c.term, c.numbers, c.strings);
    for (const Case& c : cases) {
        LoadedEntry entry(c.term);
        ASSERT_TRUE(entry.ok()) << c.term;
        EXPECT_EQ(terminfo_colour_depth(), c.depth) << c.term;
    }
}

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
        // Esc before them: the key, Alt ignored; Alt with the keypad's character, nothing.
        {"putty-sco", "\x1b\x1b[M !!", {key(KEY_F(1)), ch(' '), ch('!'), ch('!')}},
        {"xterm", "\x1b\x1bOw\x1b\x1bOA", {key(KEY_UP)}},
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
        expect_inputs(got, c.expected);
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
