// Key and mouse decoding: ncurses key codes to PC scan codes, Unicode to CP437.
#include "platform/terminal/input_decoder.h"

#include <curses.h>

#include <array>
#include <utility>

#include "format/cp437.h"

namespace octavo::terminal {

namespace {

// Control codes arrive as plain key codes: Ctrl with a letter gives the letter's place in the
// alphabet, 3 for C and 26 for Z.
constexpr uint8_t ctrl_c = 3;
constexpr uint8_t ctrl_z = 26;
constexpr uint8_t del = 127;
constexpr uint8_t backspace = 8;

InputEvent character(uint8_t code) { return {InputEvent::Kind::character, code}; }
InputEvent extended(uint8_t scan) { return {InputEvent::Kind::extended, scan}; }

// ncurses function keys and the PC scan code of the same key. Shifted, Ctrl and Alt
// function keys come as F13.. in xterm's numbering.
std::optional<uint8_t> function_key_scan_code(int key)
{
    // Searched from the front before the F-key range is tried. Several curses codes may share a
    // scan code, as KEY_HOME, KEY_A1 and KEY_FIND do. The array size must match the entries: a
    // spare one would be {0, 0} and turn key 0 into scan code 0.
    static constexpr std::array<std::pair<int, uint8_t>, 21> keys = {{
        {KEY_UP, 72}, {KEY_DOWN, 80}, {KEY_LEFT, 75}, {KEY_RIGHT, 77},
        {KEY_PPAGE, 73}, {KEY_NPAGE, 81}, {KEY_HOME, 71}, {KEY_END, 79},
        {KEY_IC, 82}, {KEY_DC, 83}, {KEY_BTAB, 15},
        {KEY_A1, 71}, {KEY_A3, 73}, {KEY_C1, 79}, {KEY_C3, 81},
        {KEY_FIND, 71}, {KEY_SELECT, 79},
        {ctrl_home_key, 119}, {ctrl_end_key, 117}, {ctrl_ppage_key, 132}, {ctrl_npage_key, 118},
    }};
    for (const auto& [curses_key, scan] : keys)
        if (key == curses_key)
            return scan;
    // Five groups of twelve keys end at F60; a higher key would index past the end of the
    // five-entry arrays below.
    if (key < KEY_F(1) || key > KEY_F(60))
        return std::nullopt;
    const int f = key - KEY_F(0);
    const int n = (f - 1) % 12 + 1; // 1..12 within its group
    // For example F23 has n = 22 % 12 + 1 = 11 and group 22 / 12 = 1, so it is Shift-F11 and gives
    // 135 + 11 - 11 = 135.
    const int group = (f - 1) / 12; // 0 plain, 1 Shift, 2 Ctrl, 3 Ctrl-Shift, 4 Alt
    // F1..F10 scan codes by group; F11 and F12 have their own.
    constexpr std::array<int, 5> f1 = {59, 84, 94, 94, 104};
    // Ctrl-Shift repeats the Ctrl codes, here and for F1..F10.
    constexpr std::array<int, 5> f11 = {133, 135, 137, 137, 139};
    if (n <= 10)
        return static_cast<uint8_t>(f1[static_cast<size_t>(group)] + n - 1);
    return static_cast<uint8_t>(f11[static_cast<size_t>(group)] + n - 11);
}

} // namespace

// The values are curses codes or the extra Ctrl key codes, not scan codes, so
// function_key_scan_code must know each of them; decode_key drops a function key it can't
// translate. The table is built on the first call and the reference stays good afterwards.
const std::vector<KeySequence>& common_key_sequences()
{
    static const std::vector<KeySequence> sequences = {
        {"\x1b[A", KEY_UP}, {"\x1b[B", KEY_DOWN}, {"\x1b[C", KEY_RIGHT}, {"\x1b[D", KEY_LEFT},
        {"\x1bOA", KEY_UP}, {"\x1bOB", KEY_DOWN}, {"\x1bOC", KEY_RIGHT}, {"\x1bOD", KEY_LEFT},
        {"\x1b[H", KEY_HOME}, {"\x1b[F", KEY_END}, {"\x1bOH", KEY_HOME}, {"\x1bOF", KEY_END},
        {"\x1b[1~", KEY_HOME}, {"\x1b[4~", KEY_END}, {"\x1b[7~", KEY_HOME}, {"\x1b[8~", KEY_END},
        {"\x1b[2~", KEY_IC}, {"\x1b[3~", KEY_DC}, {"\x1b[5~", KEY_PPAGE}, {"\x1b[6~", KEY_NPAGE},
        {"\x1bOP", KEY_F(1)}, {"\x1bOQ", KEY_F(2)}, {"\x1bOR", KEY_F(3)}, {"\x1bOS", KEY_F(4)},
        {"\x1b[11~", KEY_F(1)}, {"\x1b[12~", KEY_F(2)}, {"\x1b[13~", KEY_F(3)}, {"\x1b[14~", KEY_F(4)},
        {"\x1b[[A", KEY_F(1)}, {"\x1b[[B", KEY_F(2)}, {"\x1b[[C", KEY_F(3)}, {"\x1b[[D", KEY_F(4)},
        {"\x1b[[E", KEY_F(5)}, {"\x1b[15~", KEY_F(5)}, {"\x1b[17~", KEY_F(6)}, {"\x1b[18~", KEY_F(7)},
        {"\x1b[19~", KEY_F(8)}, {"\x1b[20~", KEY_F(9)}, {"\x1b[21~", KEY_F(10)},
        {"\x1b[23~", KEY_F(11)}, {"\x1b[24~", KEY_F(12)}, {"\x1b[Z", KEY_BTAB},
        // rxvt's Shift keys: Shift gives the PC's Home, Ins, PgUp... the plain key's scan code.
        {"\x1b[2$", KEY_IC}, {"\x1b[3$", KEY_DC}, {"\x1b[5$", KEY_PPAGE}, {"\x1b[6$", KEY_NPAGE},
        {"\x1b[7$", KEY_HOME}, {"\x1b[8$", KEY_END}, {"\x1b[23$", KEY_F(23)}, {"\x1b[24$", KEY_F(24)},
        // xterm's Shift with the cursor keys, rxvt's with the arrows: the plain key, as above.
        {"\x1b[1;2A", KEY_UP}, {"\x1b[1;2B", KEY_DOWN}, {"\x1b[1;2C", KEY_RIGHT}, {"\x1b[1;2D", KEY_LEFT},
        {"\x1b[1;2H", KEY_HOME}, {"\x1b[1;2F", KEY_END}, {"\x1b[2;2~", KEY_IC}, {"\x1b[3;2~", KEY_DC},
        {"\x1b[5;2~", KEY_PPAGE}, {"\x1b[6;2~", KEY_NPAGE},
        {"\x1b[a", KEY_UP}, {"\x1b[b", KEY_DOWN}, {"\x1b[c", KEY_RIGHT}, {"\x1b[d", KEY_LEFT},
        // Ctrl with Home, End, PgUp and PgDn, xterm's way and rxvt's.
        {"\x1b[1;5H", ctrl_home_key}, {"\x1b[1;5F", ctrl_end_key}, {"\x1b[5;5~", ctrl_ppage_key},
        {"\x1b[6;5~", ctrl_npage_key}, {"\x1b[7^", ctrl_home_key}, {"\x1b[8^", ctrl_end_key},
        {"\x1b[5^", ctrl_ppage_key}, {"\x1b[6^", ctrl_npage_key},
    };
    return sequences;
}

// These two keys have no scan code: decode_key turns them into the actions that begin and end a
// paste.
const std::vector<KeySequence>& paste_sequences()
{
    static const std::vector<KeySequence> sequences = {
        {"\x1b[200~", paste_begin_key},
        {"\x1b[201~", paste_end_key},
    };
    return sequences;
}

// Upper and lower case give the same code, as a scan code names the key and not the letter. No
// value means that the key has no Alt code here, and decode_key then treats it as if Alt were not
// held.
std::optional<uint8_t> alt_scan_code(int c)
{
    // Scan codes of the letter keys in keyboard order, as the PC's Alt combinations give them.
    static constexpr std::array<uint8_t, 26> letters = {
        30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, // a..m
        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, // n..z
    };
    if (c >= 'a' && c <= 'z')
        return letters[static_cast<size_t>(c - 'a')];
    if (c >= 'A' && c <= 'Z')
        return letters[static_cast<size_t>(c - 'A')];
    // The digit row runs on from 120: '5' gives 120 + 4 = 124 and '9' gives 128.
    if (c >= '1' && c <= '9')
        return static_cast<uint8_t>(120 + c - '1');
    // 0 stands after 9 on the keyboard, though before 1 in ASCII, so it needs its own case.
    if (c == '0')
        return 129;
    return std::nullopt;
}

DecodedKey decode_key(const TerminalKey& key)
{
    using A = DecodedKey::Action;
    // This must come first, since curses key codes and Unicode overlap: KEY_UP is 259, which as a
    // character would be U+0103.
    if (key.function_key) {
        if (key.code == paste_begin_key)
            return {A::paste_begins, {}};
        if (key.code == paste_end_key)
            return {A::paste_ends, {}};
        // Backspace and Enter are characters to the program, not extended keys, so they don't go
        // through the scan code table.
        if (key.code == KEY_BACKSPACE)
            return {A::deliver, character(backspace)};
        if (key.code == KEY_ENTER)
            return {A::deliver, character('\r')};
        if (auto scan = function_key_scan_code(key.code))
            return {A::deliver, extended(*scan)};
        return {};
    }
    if (key.alt)
        if (auto scan = alt_scan_code(key.code))
            return {A::deliver, extended(*scan)};
    // Ctrl-C, Ctrl-Z and DEL are below 0x80 too, so they must be caught before the plain ASCII
    // case, which would deliver them as characters.
    if (key.code == ctrl_c)
        return {A::deliver, {InputEvent::Kind::break_key, 0}};
    if (key.code == ctrl_z)
        return {A::suspend, {}};
    if (key.code == del)
        return {A::deliver, character(backspace)};
    if (key.code > 0 && key.code < 0x80)
        return {A::deliver, character(static_cast<uint8_t>(key.code))};
    // A character without a CP437 byte, or with byte 0, is dropped and gives the empty result, as
    // code 0 does.
    if (key.code >= 0x80)
        if (auto byte = cp437_from_unicode(static_cast<char32_t>(key.code)); byte && *byte != 0)
            return {A::deliver, character(*byte)};
    return {};
}

// At most one event comes from a state: with several bits set, the first match in the order left,
// right, middle, wheel up, wheel down wins. A state with only releases or movement gives none.
std::optional<InputEvent> decode_mouse(uint64_t button_state, int x, int y)
{
    using K = InputEvent::Kind;
    const auto has = [&](uint64_t bits) { return (button_state & bits) != 0; };
    std::optional<InputEvent> e;
    // ncurses may report a quick press and release as one click, without the pressed bit, so
    // clicks count as presses.
    if (has(BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED))
        e = InputEvent{K::mouse_left, 0};
    else if (has(BUTTON3_PRESSED | BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED))
        e = InputEvent{K::mouse_right, 0};
    else if (has(BUTTON2_PRESSED | BUTTON2_CLICKED | BUTTON2_DOUBLE_CLICKED))
        e = InputEvent{K::mouse_middle, 0};
    else if (has(BUTTON4_PRESSED))
        e = InputEvent{K::wheel_up, 0};
    else if (has(BUTTON5_PRESSED))
        e = InputEvent{K::wheel_down, 0};
    // Positions go from 0-based to 1-based, so x = 0 becomes column 1. Outside the screen the
    // event is still returned, but its position keeps the default.
    if (e && x >= 0 && x < screen_cols && y >= 0 && y < screen_rows) {
        e->col = static_cast<uint8_t>(x + 1);
        e->row = static_cast<uint8_t>(y + 1);
    }
    return e;
}

} // namespace octavo::terminal
