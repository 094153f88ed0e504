// Keyboard and mouse: events from the platform become KeyCodes; line input with echo.
#include "screen/screen.h"
#include "base/run_time_error.h"

namespace octavo {

std::optional<int> extended_key_code(int s)
{
    const bool plus_128 = (s >= 15 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) ||
                          (s >= 59 && s <= 68) || (s >= 71 && s <= 73) || s == 75 || s == 77 ||
                          (s >= 79 && s <= 127);
    if (plus_128)
        return s + 128;
    if (s >= 128 && s <= 140)
        return s + 6;
    return std::nullopt;
}

namespace {

// The KeyCode of one event; nothing for events that give none.
std::optional<int> key_code_of(const InputEvent& e)
{
    using K = InputEvent::Kind;
    switch (e.kind) {
    case K::character: return e.code;
    case K::extended: return extended_key_code(e.code);
    case K::mouse_left: return key::mouse_left;
    case K::mouse_right: return key::mouse_right;
    case K::mouse_middle: return key::mouse_middle;
    case K::wheel_up: return key::mouse_up;
    case K::wheel_down: return key::mouse_down;
    case K::break_key: raise_run_time_error(error_code::break_key);
    case K::terminate: throw Terminated{e.code};
    case K::none: break;
    }
    return std::nullopt;
}

// A press of a button this soon after the one taken is the second of a double click, which
// would act twice (open a chapter, then the word under the same cell).
constexpr uint64_t click_repeat_ms = 200;

} // namespace

bool Screen::repeats_last_press(const InputEvent& e)
{
    using K = InputEvent::Kind;
    if (e.kind != K::mouse_left && e.kind != K::mouse_right)
        return false; // the wheel moves, it is not pressed; the middle button opens nothing
    std::optional<uint64_t>& taken = press_taken_ms_[e.kind == K::mouse_left ? 0 : 1];
    const uint64_t now = e.came_ms;
    if (taken && now - *taken < click_repeat_ms)
        return true;
    taken = now;
    return false;
}

int Screen::get_key()
{
    for (;;) {
        bool typed = false;
        // A character beyond ASCII is no command: its PC byte is the number of an extended
        // key or of a mouse event (ü would scroll, ä leave the chapter). Lines take it.
        // Neither is the middle button, which only ends a wait for any key or button.
        if (const int code = get_key_or_character(typed); typed ? code < 128 : code != key::mouse_middle)
            return code;
    }
}

int Screen::get_key_or_character(bool& typed)
{
    // Shown before the first wait, not before a key already there: a burst of keys on a slow
    // link would send a frame each, and the screen scroll on long after the keys stopped.
    // An event that was there and gives no key still leaves the wait after it shown.
    for (bool shown = false;;) {
        if (!shown && !platform_.input_waiting()) {
            present();
            shown = true;
        }
        const InputEvent e = platform_.read_event(-1);
        const auto code = key_code_of(e);
        if (!code || repeats_last_press(e))
            continue;
        if (*code == key::mouse_left)
            last_click_ = e.col != 0 && e.row != 0 ? std::optional<ScreenPoint>({e.col, e.row}) : std::nullopt;
        typed = e.kind == InputEvent::Kind::character;
        return *code;
    }
}

char Screen::get_answer(std::string_view answers)
{
    // Emptied before the question shows, not after: a key pressed as soon as it is seen
    // could otherwise be thrown away with the type-ahead.
    platform_.flush_input();
    present();
    for (bool shown = true;; shown = false) {
        if (!shown)
            present();
        const InputEvent e = platform_.read_event(-1);
        const auto code = key_code_of(e);
        if (!code || e.pasted || *code >= 128)
            continue;
        const char lower = static_cast<char>(*code >= 'A' && *code <= 'Z' ? *code - 'A' + 'a' : *code);
        if (answers.find(lower) != std::string_view::npos)
            return lower;
    }
}

std::string Screen::read_line(int max)
{
    constexpr size_t typed_limit = 126;
    std::string typed;
    // Typed character i echoes at column start + i; those past the row's end are kept
    // unseen, so that erasing them leaves the row alone.
    const int start = cursor_.col, row = cursor_.row;
    const auto column_of = [&](size_t i) { return start + static_cast<int>(i); };
    const auto erase_last = [&] {
        typed.pop_back();
        if (const int col = column_of(typed.size()); col <= screen_cols) {
            move_cursor(col, row);
            put(col, row, ' ', console_attr_);
        }
    };
    for (;;) {
        present();
        const InputEvent e = platform_.read_event(-1);
        const auto code = key_code_of(e);
        if (!code || e.kind != InputEvent::Kind::character)
            continue; // extended keys and the mouse do not edit the line
        // A paste brings text, never the keys that end or clear the line.
        if (e.pasted && *code < 32)
            continue;
        if (*code == key::enter)
            break;
        if (*code == key::backspace) {
            if (!typed.empty())
                erase_last();
        } else if (*code == key::esc) {
            while (!typed.empty())
                erase_last();
        } else if (*code >= 32 && typed.size() < typed_limit) {
            if (const int col = column_of(typed.size()); col <= screen_cols) {
                put(col, row, static_cast<uint8_t>(*code), console_attr_);
                move_cursor(col + 1, row);
            }
            typed.push_back(static_cast<char>(*code));
        }
    }
    if (max < 0)
        max = 0;
    return typed.substr(0, static_cast<size_t>(max));
}

} // namespace octavo
