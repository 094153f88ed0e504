// Terminal keys and mouse reports as the terminal platform turns them into PC ones, split out
// of what each read of the terminal brings.
#include <curses.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/input_decoder.h"
#include "platform/terminal/input_splitter.h"
#include "platform/terminal/terminal_platform_impl.h"
#include "terminal_inputs.h"

namespace octavo::terminal {
namespace {

using K = InputEvent::Kind;
using A = DecodedKey::Action;

// Checks the path from terminal bytes to PC keys and mouse events in its separate stages. Tables
// of keys and button masks go straight to decode_key, alt_scan_code and decode_mouse, while
// strings of bytes go through an InputSplitter, which is fed one read at a time and asked for
// inputs until it has none. How long the held bytes have waited decides what a cut sequence
// becomes, so some tests pass that wait by hand and others let a SequenceWait work it out on a
// fake clock. The splitter tests build their key lists from common_key_sequences and
// paste_sequences, the tables checked here entry by entry.
struct KeyCase {
    const char* name;
    // In the order function key, code, Alt: {true, KEY_UP, false} is a curses key and {false, 'p',
    // true} is the character p with Alt.
    TerminalKey key;
    A action;
    // Kind and code are compared only when the action is deliver; rows with another action carry
    // none and 0.
    K kind;
    int code;
};

TEST(TerminalKeys, MapToPcCharactersAndScanCodes)
{
    // Curses numbers the function keys in blocks of twelve: plain from 1, Shift from 13, Ctrl from
    // 25, Ctrl-Shift from 37 and Alt from 49. So KEY_F(34) is 24 + 10, Ctrl-F10, and its code is
    // Ctrl-F1's 94 plus 9, 103. F11 and F12 lie outside these runs (Ctrl-F12 is 138, not 105),
    // which is why they have rows of their own. Ctrl-Shift gives the same codes as Ctrl.
    const KeyCase cases[] = {
        {"a", {false, 'a', false}, A::deliver, K::character, 'a'},
        {"Enter", {false, '\r', false}, A::deliver, K::character, 13},
        {"keypad Enter", {true, KEY_ENTER, false}, A::deliver, K::character, 13},
        {"Tab", {false, '\t', false}, A::deliver, K::character, 9},
        {"Backspace as DEL", {false, 127, false}, A::deliver, K::character, 8},
        {"Backspace as BS", {false, 8, false}, A::deliver, K::character, 8},
        {"KEY_BACKSPACE", {true, KEY_BACKSPACE, false}, A::deliver, K::character, 8},
        {"lone Esc", {false, 27, false}, A::deliver, K::character, 27},
        {"Up", {true, KEY_UP, false}, A::deliver, K::extended, 72},
        {"Down", {true, KEY_DOWN, false}, A::deliver, K::extended, 80},
        {"Left", {true, KEY_LEFT, false}, A::deliver, K::extended, 75},
        {"Right", {true, KEY_RIGHT, false}, A::deliver, K::extended, 77},
        {"PgUp", {true, KEY_PPAGE, false}, A::deliver, K::extended, 73},
        {"PgDn", {true, KEY_NPAGE, false}, A::deliver, K::extended, 81},
        {"Home", {true, KEY_HOME, false}, A::deliver, K::extended, 71},
        {"End", {true, KEY_END, false}, A::deliver, K::extended, 79},
        {"Ins", {true, KEY_IC, false}, A::deliver, K::extended, 82},
        {"Del", {true, KEY_DC, false}, A::deliver, K::extended, 83},
        {"F1", {true, KEY_F(1), false}, A::deliver, K::extended, 59},
        {"F10", {true, KEY_F(10), false}, A::deliver, K::extended, 68},
        {"F11", {true, KEY_F(11), false}, A::deliver, K::extended, 133},
        {"F12", {true, KEY_F(12), false}, A::deliver, K::extended, 134},
        {"Shift-F1", {true, KEY_F(13), false}, A::deliver, K::extended, 84},
        {"Ctrl-F10", {true, KEY_F(34), false}, A::deliver, K::extended, 103},
        {"Alt-F12", {true, KEY_F(60), false}, A::deliver, K::extended, 140},
        {"F0: below the function keys", {true, KEY_F(0), false}, A::drop, K::none, 0},
        {"Shift-F12", {true, KEY_F(24), false}, A::deliver, K::extended, 136},
        {"Ctrl-F1", {true, KEY_F(25), false}, A::deliver, K::extended, 94},
        {"Ctrl-F12", {true, KEY_F(36), false}, A::deliver, K::extended, 138},
        {"Ctrl-Shift-F1", {true, KEY_F(37), false}, A::deliver, K::extended, 94},
        {"Ctrl-Shift-F12", {true, KEY_F(48), false}, A::deliver, K::extended, 138},
        {"Alt-F1", {true, KEY_F(49), false}, A::deliver, K::extended, 104},
        {"Alt-F10", {true, KEY_F(58), false}, A::deliver, K::extended, 113},
        {"Alt-F11", {true, KEY_F(59), false}, A::deliver, K::extended, 139},
        {"keypad Home (A1)", {true, KEY_A1, false}, A::deliver, K::extended, 71},
        {"keypad PgUp (A3)", {true, KEY_A3, false}, A::deliver, K::extended, 73},
        {"keypad End (C1)", {true, KEY_C1, false}, A::deliver, K::extended, 79},
        {"keypad PgDn (C3)", {true, KEY_C3, false}, A::deliver, K::extended, 81},
        {"Find as Home", {true, KEY_FIND, false}, A::deliver, K::extended, 71},
        {"Select as End", {true, KEY_SELECT, false}, A::deliver, K::extended, 79},
        {"Ctrl-Home", {true, ctrl_home_key, false}, A::deliver, K::extended, 119},
        {"Ctrl-End", {true, ctrl_end_key, false}, A::deliver, K::extended, 117},
        {"Ctrl-PgUp", {true, ctrl_ppage_key, false}, A::deliver, K::extended, 132},
        {"Ctrl-PgDn", {true, ctrl_npage_key, false}, A::deliver, K::extended, 118},
        {"Alt-9", {false, '9', true}, A::deliver, K::extended, 128},
        {"Alt with no scan code: the character", {false, '!', true}, A::deliver, K::character, '!'},
        {"last ASCII before DEL", {false, 126, false}, A::deliver, K::character, 126},
        {"Shift-Tab", {true, KEY_BTAB, false}, A::deliver, K::extended, 15},
        {"Alt-P", {false, 'p', true}, A::deliver, K::extended, 25},
        {"Alt-Shift-P", {false, 'P', true}, A::deliver, K::extended, 25},
        {"Alt-D", {false, 'd', true}, A::deliver, K::extended, 32},
        {"Alt-Q", {false, 'q', true}, A::deliver, K::extended, 16},
        {"Alt-M", {false, 'm', true}, A::deliver, K::extended, 50},
        {"Alt-Z", {false, 'z', true}, A::deliver, K::extended, 44},
        {"Alt-1", {false, '1', true}, A::deliver, K::extended, 120},
        {"Alt-0", {false, '0', true}, A::deliver, K::extended, 129},
        {"Ctrl-C", {false, 3, false}, A::deliver, K::break_key, 0},
        {"Ctrl-Z", {false, 26, false}, A::suspend, K::none, 0},
        {"paste begins", {true, paste_begin_key, false}, A::paste_begins, K::none, 0},
        {"paste ends", {true, paste_end_key, false}, A::paste_ends, K::none, 0},
        {"e acute", {false, 0xE9, false}, A::deliver, K::character, 130},
        {"box corner", {false, 0x2554, false}, A::deliver, K::character, 201},
        {"pound sign", {false, 0xA3, false}, A::deliver, K::character, 156},
        {"euro: no CP437 form", {false, 0x20AC, false}, A::drop, K::none, 0},
        {"NUL", {false, 0, false}, A::drop, K::none, 0},
        {"unknown function key", {true, KEY_F(61), false}, A::drop, K::none, 0},
        {"KEY_B2", {true, KEY_B2, false}, A::drop, K::none, 0},
    };
    for (const KeyCase& c : cases) {
        // Names the row in a failure, since the checks below sit on the same lines for every row.
        SCOPED_TRACE(c.name);
        const DecodedKey d = decode_key(c.key);
        EXPECT_EQ(d.action, c.action);
        if (c.action == A::deliver) {
            EXPECT_EQ(d.event.kind, c.kind);
            EXPECT_EQ(d.event.code, c.code);
        }
    }
}

TEST(TerminalKeys, EveryExtraSequenceNamesAKeyTheReaderTakes)
{
    // The ways terminals send the reader's keys that terminfo entries often leave out: the
    // cursor keys in either cursor mode, Home and End three ways, F1 to F4 two ways.
    const std::pair<std::string_view, int> needed[] = {
        {"\x1b[A", KEY_UP}, {"\x1bOA", KEY_UP}, {"\x1b[B", KEY_DOWN}, {"\x1bOB", KEY_DOWN},
        {"\x1b[C", KEY_RIGHT}, {"\x1bOC", KEY_RIGHT}, {"\x1b[D", KEY_LEFT}, {"\x1bOD", KEY_LEFT},
        {"\x1b[H", KEY_HOME}, {"\x1bOH", KEY_HOME}, {"\x1b[1~", KEY_HOME},
        {"\x1b[F", KEY_END}, {"\x1bOF", KEY_END}, {"\x1b[4~", KEY_END},
        {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
        {"\x1bOP", KEY_F(1)}, {"\x1b[11~", KEY_F(1)}, {"\x1bOS", KEY_F(4)}, {"\x1b[14~", KEY_F(4)},
    };
    // Looks from the needed keys into the table. The search stops at the first entry with the
    // sequence, so a second entry for the same bytes would not be noticed here.
    for (const auto& [sequence, key] : needed) {
        const auto& table = common_key_sequences();
        const auto found = std::find_if(table.begin(), table.end(), [&](const KeySequence& k) { return k.sequence == sequence; });
        // Must be fatal, because the next line reads through the iterator. The message leaves out
        // the leading Esc so that no raw escape byte is printed.
        ASSERT_NE(found, table.end()) << sequence.substr(1);
        EXPECT_EQ(found->key, key) << sequence.substr(1);
    }
    // Now from the table back to the decoder: an entry has to start with Esc and decode to an
    // extended key. One for Enter or Backspace would fail here, since those decode to characters.
    for (const KeySequence& k : common_key_sequences()) {
        SCOPED_TRACE(k.sequence + 1);
        EXPECT_EQ(k.sequence[0], '\x1b');
        const DecodedKey d = decode_key({true, k.key, false});
        EXPECT_EQ(d.action, A::deliver);
        EXPECT_EQ(d.event.kind, K::extended);
    }
}

TEST(TerminalKeys, PasteMarksAreXtermsAndNoKeyOfCurses)
{
    // Fatal, as the lines below index both entries. Their order matters too: the begin mark is
    // first, the end mark second.
    ASSERT_EQ(paste_sequences().size(), 2u);
    EXPECT_STREQ(paste_sequences()[0].sequence, "\x1b[200~");
    EXPECT_EQ(decode_key({true, paste_sequences()[0].key, false}).action, A::paste_begins);
    EXPECT_STREQ(paste_sequences()[1].sequence, "\x1b[201~");
    EXPECT_EQ(decode_key({true, paste_sequences()[1].key, false}).action, A::paste_ends);
    // KEY_MAX is the highest key value of curses, so a mark above it cannot be taken for a key
    // that curses reports.
    for (const KeySequence& k : paste_sequences())
        EXPECT_GT(k.key, KEY_MAX);
}

TEST(TerminalKeys, EveryAltLetterHasItsPcScanCode)
{
    // The letter rows of the PC keyboard.
    const std::pair<const char*, int> rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
    // Scan codes run on by one along a row of keys, so the first letter's code is enough: p is at
    // index 9 of the row starting at 16, which gives 25, and m at index 6 of the row starting at
    // 44 gives 50.
    for (const auto& [letters, first] : rows)
        for (int i = 0; letters[i] != '\0'; ++i) {
            SCOPED_TRACE(letters[i]);
            EXPECT_EQ(alt_scan_code(letters[i]), first + i);
        }
    // A character without an Alt code gives an empty result rather than 0, and decode_key then
    // delivers the plain character, as the Alt with '!' row above expects. The int braces give the
    // list one element type, which the loop needs.
    for (const int c : {int{'!'}, int{'['}, int{' '}, 27, 0xE9})
        EXPECT_FALSE(alt_scan_code(c).has_value()) << c;
}

TEST(TerminalMouse, PressesAndWheelOnly)
{
    // A click or double click counts as a press, because curses may report a quick press and
    // release as one of these. Releases, triple clicks and mere movement make no event.
    const std::pair<mmask_t, K> cases[] = {
        {BUTTON1_PRESSED, K::mouse_left},
        {BUTTON1_CLICKED, K::mouse_left},
        {BUTTON1_DOUBLE_CLICKED, K::mouse_left},
        {BUTTON3_PRESSED, K::mouse_right},
        {BUTTON3_CLICKED, K::mouse_right},
        {BUTTON3_DOUBLE_CLICKED, K::mouse_right},
        {BUTTON2_PRESSED, K::mouse_middle},
        {BUTTON2_CLICKED, K::mouse_middle},
        {BUTTON4_PRESSED, K::wheel_up},
        {BUTTON5_PRESSED, K::wheel_down},
        {BUTTON1_PRESSED | BUTTON3_PRESSED, K::mouse_left}, // the left button first
        {BUTTON1_RELEASED, K::none},
        {BUTTON3_RELEASED, K::none},
        {BUTTON2_RELEASED, K::none},
        {BUTTON1_TRIPLE_CLICKED, K::none},
        {BUTTON4_RELEASED, K::none},
        {REPORT_MOUSE_POSITION, K::none},
        {0, K::none},
    };
    for (const auto& [state, kind] : cases) {
        SCOPED_TRACE(state);
        const auto e = decode_mouse(state);
        // A kind of none in the table stands for an empty result, not for an event whose kind is
        // none.
        EXPECT_EQ(e.has_value(), kind != K::none);
        // The check above does not stop the test on failure, so the event is read only if there is
        // one.
        if (e) {
            EXPECT_EQ(e->kind, kind);
        }
    }
}

TEST(TerminalInput, MousePressesCarryTheirCellOnTheScreen)
{
    struct Case {
        int x, y;          // the report's cell, 0-based from the screen's corner
        int col, row;      // the event's; 0: none
    };
    // Cells go from 0-based to 1-based, so 79,24 becomes 80,25, the last cell. One step past
    // either edge clears both numbers: 80,0 gives 0,0 although its row is on the screen.
    const Case cases[] = {
        {0, 0, 1, 1}, {79, 24, 80, 25}, {39, 11, 40, 12},
        {80, 0, 0, 0}, {0, 25, 0, 0}, {-1, 3, 0, 0}, {3, -1, 0, 0}, {200, 100, 0, 0},
    };
    for (const uint64_t state : {BUTTON1_PRESSED, BUTTON3_PRESSED, BUTTON4_PRESSED}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
            const auto e = decode_mouse(state, c.x, c.y);
            // A press outside the screen is still an event; it just carries no position.
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->col, c.col);
            EXPECT_EQ(e->row, c.row);
        }
    }
    // Without a cell, as before: no position.
    EXPECT_EQ(decode_mouse(BUTTON1_PRESSED)->col, 0);
    // A valid cell does not turn a release into an event.
    EXPECT_FALSE(decode_mouse(BUTTON1_RELEASED, 3, 3).has_value());
}

// What one read of a terminal brings, split as the keys and reports the user sent. A
// sequence cut short at the end of a read waits for the rest; only once the escape delay
// is over does it stand as typed (an Esc, then characters). The start of a mouse report
// never does: it waits longer, and is dropped when its rest never comes.
TEST(InputSplitter, SplitsWholeReadsIntoKeysReportsAndCharacters)
{
    struct Case {
        const char* name;
        std::vector<std::string> reads; // each but the last followed by the wait `between`
        bool then_timed_out;            // the escape delay passes after the last
        // The inputs of the whole case in order, whichever read or wait brought them out.
        std::vector<TerminalInput> expected;
        Waited between = Waited::briefly;
        bool still_waiting = false;
    };
    const auto key = [](int code) { return TerminalInput{TerminalInput::Kind::key, {true, code, false}, 0}; };
    // With Alt set this is the letter itself plus a flag; turning it into a scan code is left to
    // decode_key.
    const auto ch = [](int code, bool alt = false) {
        return TerminalInput{TerminalInput::Kind::key, {false, code, alt}, 0};
    };
    // Columns and rows are 0-based here, while the reports count from 1: 10;5 in the bytes is
    // expected as 9, 4.
    const auto mouse = [](uint64_t state, int col, int row) {
        return TerminalInput{TerminalInput::Kind::mouse, {}, state, col, row};
    };
    // Some bytes worked out: an SGR button of 18 is 2 for the right button plus 16 for Ctrl, and
    // 64 and 65 are the wheel. The older report adds 32 to each value, so 'o' (111) is column 79
    // and '8' (56) row 24, expected as 78, 23. A byte with the eighth bit set that is not part of
    // UTF-8 is Alt with the lower seven bits: 0xE4 less 0x80 is 0x64, 'd'.
    const Case cases[] = {
        {"held PgDn, one read", {"\x1b[6~\x1b[6~\x1b[6~"}, false, {key(KEY_NPAGE), key(KEY_NPAGE), key(KEY_NPAGE)}},
        {"the terminal's own Down", {"\x1b[Bq"}, false, {key(KEY_DOWN), ch('q')}},
        {"cursor-mode Down among letters", {"a\x1bOBb"}, false, {ch('a'), key(KEY_DOWN), ch('b')}},
        {"a sequence split between reads", {"\x1b[", "6~"}, false, {key(KEY_NPAGE)}},
        {"the longer of two sequences", {"\x1b[11~\x1b[1~"}, false, {key(KEY_F(1)), key(KEY_HOME)}},
        {"lone Esc waits", {"\x1b"}, false, {}, Waited::briefly, true},
        {"lone Esc after its delay", {"\x1b"}, true, {ch(27)}},
        {"Esc then Esc", {"\x1b\x1b"}, true, {ch(27), ch(27)}},
        {"Alt and a letter", {"\x1bp\x1b" "D"}, false, {ch('p', true), ch('D', true)}},
        {"Esc, its delay, then a character", {"\x1b", "-"}, false, {ch(27), ch('-')}, Waited::escape_delay},
        {"Alt and a key with no Alt command: no key, no Esc", {"\x1b-\x1b \x1b\x7f\x1b\r\x1b/\x1b\xc3\xa9x"}, false,
         {ch('x')}},
        {"Alt and an accented letter split between reads", {"\x1b\xc3", "\xa9x"}, false, {ch('x')}},
        {"a cut sequence after its delay", {"\x1b["}, true, {ch(27), ch('[')}},
        {"an unknown key is no key", {"\x1b[1;5Ax"}, false, {ch('x')}},
        {"rxvt's Shift keys end in $: Home, End, Ins, Del, PgUp, PgDn, F11, F12",
         {"\x1b[7$\x1b[8$\x1b[2$\x1b[3$\x1b[5$\x1b[6$\x1b[23$\x1b[24$"}, false,
         {key(KEY_HOME), key(KEY_END), key(KEY_IC), key(KEY_DC), key(KEY_PPAGE), key(KEY_NPAGE), key(KEY_F(23)),
          key(KEY_F(24))}},
        {"Shift with the cursor keys is the plain key", {"\x1b[1;2A\x1b[1;2D\x1b[1;2H\x1b[1;2F\x1b[5;2~\x1b[6;2~\x1b[b"},
         false, {key(KEY_UP), key(KEY_LEFT), key(KEY_HOME), key(KEY_END), key(KEY_PPAGE), key(KEY_NPAGE), key(KEY_DOWN)}},
        {"Ctrl with Home, End, PgUp and PgDn", {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~\x1b[7^\x1b[6^"}, false,
         {key(ctrl_home_key), key(ctrl_end_key), key(ctrl_ppage_key), key(ctrl_npage_key), key(ctrl_home_key),
          key(ctrl_npage_key)}},
        {"modifyOtherKeys and CSI u: Ctrl-C the break, Ctrl-Z the suspend, Alt with a letter Alt, the rest no key",
         {"\x1b[27;5;99~\x1b[27;3;102~\x1b[99;5u\x1b[102;3u\x1b[70;4u\x1b[27;5;120~\x1b[97;5u\x1b[47;3u"
          "\x1b[27;5;122~\x1b[122;5uz"},
         false, {ch(3), ch('f', true), ch(3), ch('f', true), ch('F', true), ch(26), ch(26), ch('z')}},
        {"an unknown key ending in $ is no key", {"\x1b[9$x\x1b[17$y"}, false, {ch('x'), ch('y')}},
        {"UTF-8 whole and split", {"\xc3\xa9\xe2\x96", "\x88"}, false, {ch(0xE9), ch(0x2588)}},
        {"the eighth bit as Alt, among characters", {"A\xe4" "B\xc3\xa4\xf0x"}, false, {ch('A'), ch('d', true), ch('B'), ch(0xE4), ch('p', true), ch('x')}},
        {"the eighth bit as Alt where UTF-8 could go on", {"\xe4"}, true, {ch('d', true)}},
        {"the eighth bit on what has no Alt", {"\xa1\xff" "x"}, false, {ch('x')}},
        {"the keypad in its application mode types its characters", {"\x1bOq\x1bOp\x1bOk\x1bOn\x1bOM"}, false,
         {ch('1'), ch('0'), ch('+'), ch('.'), ch('\r')}},
        {"the keypad types its characters where the entry names its keys", {"\x1bOw\x1bOs\x1bOt\x1bOn\x1bOm"}, false,
         {ch('7'), ch('3'), ch('4'), ch('.'), ch('-')}},
        {"other keys after ESC O are no keys", {"\x1bOb\x1bO2Px"}, false, {ch('x')}},
        {"Esc before a key is that key with Alt: the key, no Esc", {"\x1b\x1b[B\x1b\x1bOA\x1b\x1b[6~y"}, false,
         {key(KEY_DOWN), key(KEY_UP), key(KEY_NPAGE), ch('y')}},
        {"Esc before a sequence of no key or of a character: nothing", {"\x1b\x1b[5;3~\x1b\x1bOq\x1b\x1b[102;3uy"}, false,
         {ch('y')}},
        {"Esc before Esc waits for the rest", {"\x1b\x1b", "[B"}, false, {key(KEY_DOWN)}},
        {"Esc before a key cut after ESC [", {"\x1b\x1b[", "6~"}, false, {key(KEY_NPAGE)}},
        {"SGR mouse: the buttons past the wheel are no presses", {"\x1b[<128;1;1M\x1b[<130;2;2M\x1b[<129;3;3M"}, false,
         {}},
        {"DEL as the terminal's Backspace", {"\x7f"}, false, {key(KEY_BACKSPACE)}},
        {"Ctrl-C and Ctrl-Z", {"\x03\x1a"}, false, {ch(3), ch(26)}},
        {"SGR mouse: left press, its release, wheel", {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;1;1M\x1b[<65;1;1M"}, false,
         {mouse(BUTTON1_PRESSED, 9, 4), mouse(BUTTON4_PRESSED, 0, 0), mouse(BUTTON5_PRESSED, 0, 0)}},
        {"SGR mouse: right press with Ctrl, split", {"\x1b[<18;3", ";4M"}, false, {mouse(BUTTON3_PRESSED, 2, 3)}},
        {"SGR mouse cut past the escape delay", {"\x1b[<0;1", ";1M"}, false, {mouse(BUTTON1_PRESSED, 0, 0)},
         Waited::escape_delay},
        {"SGR mouse cut after its introducer, then its release", {"\x1b[<", "2;40;12M\x1b[<2;40;12m"}, false,
         {mouse(BUTTON3_PRESSED, 39, 11)}, Waited::escape_delay},
        {"older mouse report cut twice past the escape delay", {"\x1b[M", " !", "!"}, false,
         {mouse(BUTTON1_PRESSED, 0, 0)}, Waited::escape_delay},
        {"a report's start waits on past the escape delay", {"\x1b[<0;1"}, true, {}, Waited::briefly, true},
        {"a report's start whose rest never came is dropped", {"\x1b[<0;1", "q"}, false, {ch('q')},
         Waited::report_delay},
        {"an older report's start too", {"\x1b[M !", "\x1b"}, true, {ch(27)}, Waited::report_delay},
        {"SGR mouse far out", {"\x1b[<0;200;60M"}, false, {mouse(BUTTON1_PRESSED, 199, 59)}},
        {"older mouse report and release", {"\x1b[M !!\x1b[M#!!"}, false, {mouse(BUTTON1_PRESSED, 0, 0)}},
        {"older mouse report at 80x25", {"\x1b[M o8"}, false, {mouse(BUTTON1_PRESSED, 78, 23)}},
        {"paste marks around text", {"\x1b[200~ab\x1b[201~"}, false, {key(paste_begin_key), ch('a'), ch('b'), key(paste_end_key)}},
    };
    // The terminal's own, as xterm's and the VT100's entries name the keypad's keys.
    std::vector<KeySequence> sequences = {{"\x1b[B", KEY_DOWN},   {"\x7f", KEY_BACKSPACE}, {"\x1bOw", KEY_A1},
                                          {"\x1bOs", KEY_C3},    {"\x1bOt", KEY_F(5)},     {"\x1bOn", KEY_C3},
                                          {"\x1bOM", KEY_ENTER}};
    // The common table repeats sequences of the list above, such as ESC [ B, and the splitter must
    // still give one key for them. It must also type the keypad's characters where that list names
    // keys: ESC O w is expected as '7', not KEY_A1.
    for (const KeySequence& k : common_key_sequences())
        sequences.push_back(k);
    for (const KeySequence& k : paste_sequences())
        sequences.push_back(k);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new splitter for each case, so bytes still held at the end of one cannot join the
        // next.
        InputSplitter splitter(sequences);
        std::vector<TerminalInput> got;
        // Asks until the splitter has nothing to give, which means either no bytes left or only a
        // start that may still be completed after this wait.
        const auto take = [&](Waited waited) {
            while (auto in = splitter.next(waited))
                got.push_back(*in);
        };
        for (size_t i = 0; i < c.reads.size(); ++i) {
            // The wait applies to what the earlier reads left behind, so it comes before the new
            // bytes are fed. With Esc, then '-' after the escape delay, Esc is taken here and '-'
            // follows as a character; fed first, the two would join as Alt and '-', which gives
            // nothing.
            if (i > 0)
                take(c.between);
            splitter.feed(c.reads[i].data(), c.reads[i].size());
            take(Waited::briefly);
        }
        if (c.then_timed_out)
            take(Waited::escape_delay);
        expect_inputs(got, c.expected);
        // Tells a start that is still held from one that was dropped: in both cases no input comes
        // out, so the list alone would not show the difference.
        EXPECT_EQ(splitter.incomplete(), c.still_waiting);
    }
}

// Bytes as a relay passes them on, one at a time, to the reader's loop on a fake clock: it
// reads what has come (at most `read_size` bytes a read), takes the whole inputs without a
// look at the terminal while it draws each one's frame, and with nothing to do waits for
// input no longer than the bytes held may wait.
struct RelayedCase {
    const char* name;
    std::string bytes;
    std::vector<int> gaps;                // ms before each byte after the first; one: before each
    std::vector<TerminalInput> expected;
    // The default is more than the bytes of any case here, so a read then takes all that has come;
    // a small size cuts a sequence at the end of a read.
    size_t read_size = 4096;
    int draw_ms = 0;                      // the frame of each input taken
    // Catches an input that is right but comes too late; at -1 the time is not checked.
    int64_t last_by_ms = -1;              // where set, the last input is taken by then
};

struct Relayed {
    std::vector<TerminalInput> inputs;
    // Time on the fake clock, which starts at 0 with the first byte; -1 if no input was taken.
    int64_t last_ms = -1; // when the last was taken
};

// Plays the bytes to a splitter as the reader's loop would, without sleeping: time moves only by
// drawing a frame, by jumping to the next arrival, or by a wait that runs out.
Relayed read_relayed(const RelayedCase& c)
{
    std::vector<std::pair<int64_t, char>> arrivals;
    int64_t at = 0;
    for (size_t i = 0; i < c.bytes.size(); ++i) {
        // A single gap is used throughout; otherwise gap i - 1 stands before byte i and gaps left
        // out count as 0. So {10, 60} for ESC [ B gives arrivals at 0, 10 and 70.
        if (i > 0)
            at += c.gaps.size() == 1 ? c.gaps[0] : i - 1 < c.gaps.size() ? c.gaps[i - 1] : 0;
        arrivals.emplace_back(at, c.bytes[i]);
    }
    std::vector<KeySequence> keys = common_key_sequences();
    keys.insert(keys.end(), paste_sequences().begin(), paste_sequences().end());
    InputSplitter splitter(keys);
    // Follows how long the held bytes have waited. It has to hear of both outcomes of a look,
    // bytes_came and found_none, since its answer is what the splitter is asked with.
    SequenceWait held;
    // Inputs already split out but not yet drawn.
    std::deque<TerminalInput> queue;
    Relayed got;
    size_t unread = 0;
    // Leaves several report delays after the last byte, so a start that is never completed has
    // time to run out. The limit on looks ends the loop even if waits of 0 keep the clock still.
    const int64_t end = at + 5 * report_delay_ms;
    for (int64_t now = 0, looks = 0; now <= end && looks < 10000; ++looks) {
        const Waited waited = held.waited();
        while (auto in = splitter.next(waited))
            queue.push_back(*in);
        // One input is taken per pass, and the terminal is not looked at until the queue is empty.
        if (!queue.empty()) {
            got.inputs.push_back(queue.front());
            got.last_ms = now;
            queue.pop_front();
            // Only the clock moves: held is not told, because time spent drawing says nothing
            // about whether more bytes have come.
            now += c.draw_ms;
            continue;
        }
        // With bytes held, the wait is cut to what is left for them, and a mouse report's start is
        // given longer than other starts. With none held, it may last to the end of the run.
        const int64_t wait = splitter.incomplete() ? held.due_in(splitter.awaits_report(), now) : end - now;
        if (unread < arrivals.size() && arrivals[unread].first <= now + wait) {
            // Bytes may have come while a frame was drawn, and the clock must not go back to their
            // arrival.
            now = std::max(now, arrivals[unread].first);
            std::string chunk;
            // Takes only what has arrived by now, up to the size of a read; the rest stays for the
            // next look.
            while (unread < arrivals.size() && arrivals[unread].first <= now && chunk.size() < c.read_size)
                chunk += arrivals[unread++].second;
            splitter.feed(chunk.data(), chunk.size());
            // Starts the wait afresh, so the delay is measured from the latest bytes and not from
            // the start of the sequence.
            held.bytes_came(now);
        } else {
            // Nothing held and nothing on its way, so no further input can come.
            if (!splitter.incomplete() && unread == arrivals.size())
                break;
            now += wait; // the poll found nothing
            // Only a look that found nothing lets the held bytes time out; the next pass then asks
            // the splitter with the new wait.
            held.found_none(now);
        }
    }
    return got;
}

TerminalInput key_input(int code) { return TerminalInput{TerminalInput::Kind::key, {true, code, false}, 0}; }
TerminalInput char_input(int code) { return TerminalInput{TerminalInput::Kind::key, {false, code, false}, 0}; }
// What the report ESC [ < 65 ; 10 ; 10 M should give: button 65 is the wheel turned down, and cell
// 10,10 is 9,9 counted from 0.
const TerminalInput wheel_down_at_10_10{TerminalInput::Kind::mouse, {}, BUTTON5_PRESSED, 9, 9};

void expect_relayed(const RelayedCase& c)
{
    SCOPED_TRACE(c.name);
    const Relayed got = read_relayed(c);
    expect_inputs(got.inputs, c.expected);
    if (c.last_by_ms >= 0) {
        EXPECT_LE(got.last_ms, c.last_by_ms);
    }
}

// A key or report whose bytes come apart is still that key while each comes within the
// escape delay of the one before, however long the whole takes; a lone Esc or a sequence
// stopped for longer than that stands as typed.
TEST(TerminalInputTiming, SlowBytesMakeTheirKey)
{
    const auto key = key_input;
    const auto ch = char_input;
    const auto wheel_down = wheel_down_at_10_10;
    // Gaps of 45 ms must keep a key together and one of 60 ms must split it, so the escape delay
    // has to lie between them. The wheel report has twelve bytes, so eleven gaps of 45 ms take 495
    // ms. The start of a paste mark is given longer than the escape delay, as its cuts of 100 and
    // 300 ms show. In the case with Esc on its own, Esc comes at 30 + 30 + 200 = 260 ms and must
    // be taken one escape delay later.
    const RelayedCase cases[] = {
        {"Down, 26 ms apart", "\x1b[B", {26}, {key(KEY_DOWN)}},
        {"Down, 45 ms apart", "\x1b[B", {45}, {key(KEY_DOWN)}},
        {"PgDn, 20 ms apart", "\x1b[6~", {20}, {key(KEY_NPAGE)}},
        {"PgDn, 45 ms apart", "\x1b[6~", {45}, {key(KEY_NPAGE)}},
        {"a wheel report, 30 ms apart", "\x1b[<65;10;10M", {30}, {wheel_down}},
        {"a wheel report, 45 ms apart: past the report delay in all", "\x1b[<65;10;10M", {45}, {wheel_down}},
        {"a report stopped for 400 ms, its start 150 ms on its way", "\x1b[<65;10;10M", {30, 30, 30, 30, 30, 400, 1},
         {wheel_down}},
        {"Down, then Esc on its own", "\x1b[B\x1b", {30, 30, 200}, {key(KEY_DOWN), ch(27)}, 4096, 0,
         260 + escape_delay_ms},
        {"Esc, then a letter past its delay", "\x1bq", {60}, {ch(27), ch('q')}},
        {"a sequence stopped after ESC [ past the delay", "\x1b[B", {10, 60}, {ch(27), ch('['), ch('B')}},
        {"a paste's end cut for 100 ms after ESC [ 2 0", "ab\x1b[201~", {0, 0, 0, 0, 0, 100, 0},
         {ch('a'), ch('b'), key(paste_end_key)}},
        {"a paste's start cut for 300 ms after ESC [ 2 0 0", "\x1b[200~a", {0, 0, 0, 0, 300, 0},
         {key(paste_begin_key), ch('a')}},
    };
    for (const RelayedCase& c : cases)
        expect_relayed(c);
}

// Bytes that have come but wait unread while the reader draws the frames of the keys before
// them have not waited for anything: a key cut by the end of a read is whole at the next.
TEST(TerminalInputTiming, BytesWaitingUnreadAreNoTimeOut)
{
    const auto key = key_input;
    const auto ch = char_input;
    const auto wheel_down = wheel_down_at_10_10;
    // In the first case a read of 6 takes jjj and ESC [ 6, and three frames of 25 ms bring the
    // clock to 75 ms, past the escape delay; the '~' has been there since 0, so the key must be
    // whole. In the last case nothing more is there at 75 ms, so Esc must be taken at once,
    // without a further delay.
    const RelayedCase cases[] = {
        {"a read ending inside PgDn, three frames drawn", "jjj\x1b[6~", {0}, {ch('j'), ch('j'), ch('j'), key(KEY_NPAGE)},
         6, 25},
        {"a read ending inside Down, one long frame", "j\x1b[B", {0}, {ch('j'), key(KEY_DOWN)}, 3, 100},
        {"a read ending inside a wheel report, past the report delay", "jj\x1b[<65;10;10M", {0},
         {ch('j'), ch('j'), wheel_down}, 5, 300},
        {"a lone Esc behind three frames, once a look finds nothing", "jjj\x1b", {0},
         {ch('j'), ch('j'), ch('j'), ch(27)}, 4096, 25, 75},
    };
    for (const RelayedCase& c : cases)
        expect_relayed(c);
}

// A report of more parameters than any terminal sends (a paste can bring one) is no mouse
// report and leaves nothing waiting; what follows it is read as typed.
TEST(InputSplitter, ReportsOfTooManyParametersAreNoReports)
{
    std::string bytes = "\x1b[<";
    // Forty times "1;" and a last 1 make 41 parameters, where a real SGR mouse report has three.
    for (int i = 0; i < 40; ++i)
        bytes += "1;";
    bytes += "1Mx";
    // No key sequences are given, so whatever happens to the mouse report is the splitter's own
    // doing.
    InputSplitter splitter({});
    splitter.feed(bytes.data(), bytes.size());
    std::vector<TerminalInput> got;
    // Asked as if the escape delay were over, so that bytes that merely look like a start are not
    // held back.
    while (auto in = splitter.next(Waited::escape_delay))
        got.push_back(*in);
    // Fatal, since back() below needs at least one input.
    ASSERT_FALSE(got.empty());
    for (const TerminalInput& in : got)
        EXPECT_EQ(in.kind, TerminalInput::Kind::key);
    // The x after the report must come out as itself and last, not be swallowed with the
    // parameters.
    EXPECT_EQ(got.back().key.code, 'x');
    EXPECT_FALSE(splitter.incomplete());
}

} // namespace
} // namespace octavo::terminal
