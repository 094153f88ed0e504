// Terminal keys and mouse reports turned into the PC keyboard's and mouse driver's events.
#pragma once

#include <curses.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace octavo::terminal {

// One key in ncurses' terms: a character (a Unicode code point, 0..31 and 127 the control
// bytes) or a function key (KEY_UP, KEY_F(1), ...). `alt` when Esc came just before it.
struct TerminalKey {
    bool function_key = false;
    int code = 0;
    bool alt = false;
};

// What the reader does with one key.
struct DecodedKey {
    enum class Action : uint8_t {
        drop,         // nothing the PC keyboard could have sent
        deliver,      // `event` is the key
        suspend,      // Ctrl-Z: stop the program as the shell's job control expects
        paste_begins, // the keys from here on are pasted text (bracketed paste)
        paste_ends,   // the paste is over
    };
    Action action = Action::drop;
    InputEvent event{};
};

DecodedKey decode_key(const TerminalKey& key);

// Escape sequences that terminals send for keys whatever their terminfo entry says (a
// multiplexer or the Linux console in front of an xterm entry, keys in cursor mode or not).
struct KeySequence {
    const char* sequence;
    int key; // ncurses key code
};
const std::vector<KeySequence>& common_key_sequences();

// The marks around a paste in bracketed-paste mode, as key codes of our own above ncurses'.
constexpr int paste_begin_key = KEY_MAX + 1;
constexpr int paste_end_key = KEY_MAX + 2;
const std::vector<KeySequence>& paste_sequences();

// Ctrl with Home, End, PgUp and PgDn, which have PC scan codes of their own and no ncurses key.
constexpr int ctrl_home_key = KEY_MAX + 3;
constexpr int ctrl_end_key = KEY_MAX + 4;
constexpr int ctrl_ppage_key = KEY_MAX + 5;
constexpr int ctrl_npage_key = KEY_MAX + 6;

// The PC scan code of Alt with this character (letters in either case, digits); nothing
// when Alt with it has none, so that Esc and the character stay two keys.
std::optional<uint8_t> alt_scan_code(int character);

// The event of one ncurses mouse report (its button state bits); only presses count,
// since a terminal reports no button state. `x`, `y`: the report's cell, 0-based, counted
// from the screen's top left corner; a cell off the screen gives no position.
std::optional<InputEvent> decode_mouse(uint64_t button_state, int x = -1, int y = -1);

} // namespace octavo::terminal
