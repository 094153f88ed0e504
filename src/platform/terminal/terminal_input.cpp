// Terminal input: keys, mouse reports and signals become the reader's input events.
#include "platform/terminal/terminal_platform_impl.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "base/run_time_error.h"
#include "platform/terminal/input_decoder.h"

namespace octavo::terminal {

namespace {

constexpr wint_t esc = 27;

// Waits in slices this long at most, so that nothing depends on the wake-up pipe alone.
constexpr int wait_slice_ms = 200;

int64_t now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

} // namespace

void TerminalPlatform::queue_key(int status, wint_t code)
{
    TerminalKey key{status == KEY_CODE_YES, static_cast<int>(code), false};
    if (key.function_key && key.code == KEY_MOUSE) {
        MEVENT m{};
        if (getmouse(&m) != OK)
            return;
        // A press in the margin of a larger terminal is a press nowhere on the screen.
        const auto cell = presenter_.screen_cell(m.x, m.y);
        if (auto e = decode_mouse(m.bstate, cell ? cell->first : -1, cell ? cell->second : -1))
            queue_.push_back(*e);
        return;
    }
    if (key.function_key && key.code == KEY_RESIZE) {
        take_terminal_size();
        presenter_.redraw();
        return;
    }
    if (!key.function_key && code == esc) {
        // Esc and a letter sent together is how a terminal says Alt and that letter.
        wint_t next = 0;
        const int next_status = wget_wch(stdscr, &next);
        if (next_status == OK && alt_scan_code(static_cast<int>(next))) {
            key.code = static_cast<int>(next);
            key.alt = true;
        } else if (next_status == OK) {
            unget_wch(static_cast<wchar_t>(next));
        } else if (next_status == KEY_CODE_YES) {
            ungetch(static_cast<int>(next));
        }
    }
    DecodedKey decoded = decode_key(key);
    switch (decoded.action) {
    case DecodedKey::Action::deliver:
        decoded.event.pasted = in_paste_;
        queue_.push_back(decoded.event);
        break;
    case DecodedKey::Action::suspend: suspend_requested_ = true; break;
    case DecodedKey::Action::paste_begins: in_paste_ = true; break;
    case DecodedKey::Action::paste_ends: in_paste_ = false; break;
    case DecodedKey::Action::drop: break;
    }
}

void TerminalPlatform::read_terminal_input()
{
    if (!active_)
        return;
    for (;;) {
        wint_t code = 0;
        const int status = wget_wch(stdscr, &code);
        if (status == ERR)
            return;
        queue_key(status, code);
    }
}

std::optional<InputEvent> TerminalPlatform::act_on_signals()
{
    if (hung_up_)
        return InputEvent{InputEvent::Kind::terminate, SIGHUP};
    if (!signals_.pending())
        return std::nullopt;
    const SignalFlags flags = signals_.take();
    if (flags.terminate != 0)
        return InputEvent{InputEvent::Kind::terminate, static_cast<uint8_t>(flags.terminate)};
    if (flags.stop && active_)
        suspend();
    else if ((flags.resumed || flags.resized) && active_) {
        // Continued after a stop we did not see, or resized: the terminal shows who knows what.
        take_terminal_size();
        presenter_.redraw();
    }
    if (flags.interrupt)
        return InputEvent{InputEvent::Kind::break_key, 0};
    return std::nullopt;
}

InputEvent TerminalPlatform::read_event(int timeout_ms)
{
    const int64_t deadline = now_ms() + std::max(timeout_ms, 0);
    for (;;) {
        if (auto e = act_on_signals())
            return *e;
        read_terminal_input();
        if (suspend_requested_) {
            suspend_requested_ = false;
            suspend();
            continue;
        }
        if (!queue_.empty()) {
            const InputEvent e = queue_.front();
            queue_.pop_front();
            return e;
        }
        int wait = wait_slice_ms;
        if (timeout_ms >= 0) {
            const int64_t left = deadline - now_ms();
            if (left <= 0)
                return {};
            wait = static_cast<int>(std::min<int64_t>(left, wait_slice_ms));
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
        const nfds_t count = signals_.wake_fd() >= 0 ? 2 : 1;
        if (poll(fds, count, wait) > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            hung_up_ = true; // the terminal is gone: end as a hang-up would
    }
}

int TerminalPlatform::termination_noted() const
{
    if (const int s = signals_.termination(); s != 0)
        return s;
    return hung_up_ ? SIGHUP : 0;
}

void TerminalPlatform::raise_break_if_typed()
{
    // Ctrl-C typed while the reader waits on a printer is the break all the same; the
    // other keys stay queued in their order.
    read_terminal_input();
    const auto typed = std::find_if(queue_.begin(), queue_.end(),
                                    [](const InputEvent& e) { return e.kind == InputEvent::Kind::break_key; });
    if (signals_.take_interrupt() || typed != queue_.end()) {
        if (typed != queue_.end())
            queue_.erase(typed);
        raise_run_time_error(error_code::break_key);
    }
}

bool TerminalPlatform::input_pending()
{
    if (auto e = act_on_signals())
        queue_.push_front(*e);
    read_terminal_input();
    return !queue_.empty();
}

void TerminalPlatform::flush_input()
{
    // Read through the decoder rather than thrown away, so that the end of a paste under way
    // is seen; a terminal that never stops sending is cut off after a while.
    constexpr int drain_limit = 4096;
    if (active_) {
        for (int n = 0; n < drain_limit; ++n) {
            wint_t code = 0;
            const int status = wget_wch(stdscr, &code);
            if (status == ERR)
                break;
            queue_key(status, code);
        }
    }
    queue_.clear();
}

// A terminal reports presses only, never that a button is still down. A button therefore
// counts as held while its press waits in the queue: a pause that ended on a press reads
// events until the press is taken, and so never waits on a release that nothing reports.
MouseButtons TerminalPlatform::mouse_buttons()
{
    read_terminal_input();
    MouseButtons held;
    for (const InputEvent& e : queue_) {
        held.left = held.left || e.kind == InputEvent::Kind::mouse_left;
        held.right = held.right || e.kind == InputEvent::Kind::mouse_right;
    }
    return held;
}

} // namespace octavo::terminal
