// Terminal input: keys, mouse reports and signals become the reader's input events.
#include "platform/terminal/terminal_platform_impl.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/run_time_error.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/terminfo_entry.h"

namespace octavo::terminal {

namespace {

// Waits in slices this long at most, so that nothing depends on the wake-up pipe alone;
// without the pipe a signal is noticed within the short slice. An idle reader wakes
// rarely: each wake-up costs a task switch.
constexpr int wait_slice_ms = 5000;
constexpr int wait_slice_without_pipe_ms = 200;

} // namespace

Waited SequenceWait::waited() const
{
    const int64_t waited = found_none_ms_ - last_byte_ms_;
    return waited >= report_delay_ms ? Waited::report_delay
           : waited >= escape_delay_ms ? Waited::escape_delay
                                       : Waited::briefly;
}

int64_t SequenceWait::due_in(bool report, int64_t now) const
{
    return std::max<int64_t>(0, last_byte_ms_ + (report ? report_delay_ms : escape_delay_ms) - now);
}

std::vector<KeySequence> terminal_key_sequences()
{
    // The keys the reader knows, as this terminal's entry spells them. Backspace first: an
    // entry that gives Delete the same DEL (putty-sco's) means the key a user erases with.
    static constexpr std::pair<const char*, int> named[] = {
        {"kbs", KEY_BACKSPACE},
        {"kcuu1", KEY_UP}, {"kcud1", KEY_DOWN}, {"kcub1", KEY_LEFT}, {"kcuf1", KEY_RIGHT},
        {"kpp", KEY_PPAGE}, {"knp", KEY_NPAGE}, {"khome", KEY_HOME}, {"kend", KEY_END},
        {"kich1", KEY_IC}, {"kdch1", KEY_DC}, {"kcbt", KEY_BTAB},
        {"kent", KEY_ENTER}, {"ka1", KEY_A1}, {"ka3", KEY_A3}, {"kc1", KEY_C1}, {"kc3", KEY_C3},
        {"kfnd", KEY_FIND}, {"kslt", KEY_SELECT},
    };
    std::vector<KeySequence> keys;
    const auto add = [&](const char* cap, int key) {
        const char* s = tigetstr(cap);
        if (s != nullptr && s != reinterpret_cast<const char*>(-1))
            keys.push_back(KeySequence{s, key});
    };
    for (const auto& [cap, key] : named)
        add(cap, key);
    static const std::vector<std::string> function_caps = [] {
        std::vector<std::string> caps;
        for (int n = 1; n <= 60; ++n)
            caps.push_back("kf" + std::to_string(n));
        return caps;
    }();
    for (int n = 1; n <= 60; ++n)
        add(function_caps[static_cast<size_t>(n - 1)].c_str(), KEY_F(n));
    for (const KeySequence& k : common_key_sequences())
        keys.push_back(k);
    for (const KeySequence& k : paste_sequences())
        keys.push_back(k);
    return keys;
}

InputSplitter terminal_input_splitter()
{
    return InputSplitter(terminal_key_sequences(), mouse_mode_text(true).find("1006") != std::string::npos);
}

InputSplitter& TerminalPlatform::splitter()
{
    if (!splitter_)
        splitter_.emplace(terminal_input_splitter());
    return *splitter_;
}

void TerminalPlatform::queue_input(const TerminalInput& in)
{
    // Keys and presses while the notice hides the screen would act on what nobody sees (an
    // answer to a question not shown): only the break key counts.
    const bool blind = presenter_.too_small();
    if (in.kind == TerminalInput::Kind::mouse) {
        if (blind)
            return;
        // A press in the margin of a larger terminal is a press nowhere on the screen.
        const auto cell = in.col >= 0 ? presenter_.screen_cell(in.col, in.row) : std::nullopt;
        if (auto e = decode_mouse(in.button_state, cell ? cell->first : -1, cell ? cell->second : -1)) {
            e->came_ms = milliseconds();
            queue_.push_back(*e);
        }
        return;
    }
    DecodedKey decoded = decode_key(in.key);
    switch (decoded.action) {
    case DecodedKey::Action::deliver:
        if (blind && decoded.event.kind != InputEvent::Kind::break_key)
            break;
        decoded.event.pasted = in_paste_;
        queue_.push_back(decoded.event);
        break;
    case DecodedKey::Action::suspend: suspend_requested_ = true; break;
    case DecodedKey::Action::paste_begins: in_paste_ = true; break;
    case DecodedKey::Action::paste_ends: in_paste_ = false; break;
    case DecodedKey::Action::drop: break;
    }
}

bool TerminalPlatform::read_chunk()
{
    // The terminal is read with no minimum count: a read returns at once with what is there.
    char bytes[4096];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    const int64_t now = now_ms();
    if (n <= 0) {
        if (n == 0 || errno != EINTR)
            held_wait_.found_none(now);
        return false;
    }
    if (in_paste_ && now - held_wait_.last_byte_ms() >= paste_silence_ms)
        in_paste_ = false;
    held_wait_.bytes_came(now);
    splitter().feed(bytes, static_cast<size_t>(n));
    return true;
}

void TerminalPlatform::take_input(bool all)
{
    Waited wait = held_wait_.waited();
    if (all)
        wait = std::max(wait, Waited::escape_delay);
    InputSplitter& keys = splitter();
    while (auto in = keys.next(wait))
        queue_input(*in);
}

void TerminalPlatform::read_terminal_input()
{
    if (!active_)
        return;
    read_chunk();
    take_input();
}

std::optional<InputEvent> TerminalPlatform::act_on_signals()
{
    if (hung_up_) {
        end_presenting();
        return InputEvent{InputEvent::Kind::terminate, SIGHUP};
    }
    if (!signals_.pending())
        return std::nullopt;
    const SignalFlags flags = signals_.take();
    if (flags.terminate != 0) {
        end_presenting();
        return InputEvent{InputEvent::Kind::terminate, static_cast<uint8_t>(flags.terminate)};
    }
    if (flags.stop && active_)
        suspend();
    else if (flags.resumed && active_) {
        // Continued after a stop we did not see: the shell took the terminal meanwhile, its
        // modes and its screen, as after Ctrl-Z.
        active_ = false;
        reclaim_terminal();
        presenter_.redraw();
    } else if (flags.resized && active_) {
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
        if (active_)
            take_input(); // what the last read brought: no system call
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
        // Nothing held back while the reader waits: the modes go out even where no frame does.
        presenter_.flush_held();
        const int slice = signals_.wake_fd() >= 0 ? wait_slice_ms : wait_slice_without_pipe_ms;
        int wait = slice;
        if (timeout_ms >= 0) {
            const int64_t left = deadline - now_ms();
            if (left <= 0)
                return {};
            wait = static_cast<int>(std::min<int64_t>(left, slice));
        }
        if (splitter().incomplete()) // an Esc waits no longer than its delay, a report's start its own
            wait = static_cast<int>(std::min<int64_t>(held_wait_.due_in(splitter().awaits_report(), now_ms()), wait));
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
        const nfds_t count = signals_.wake_fd() >= 0 ? 2 : 1;
        const int ready = poll(fds, count, wait);
        const short terminal = ready > 0 ? fds[0].revents : 0;
        if ((terminal & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            hung_up_ = true; // the terminal is gone: end as a hang-up would
        else if ((terminal & POLLIN) != 0 && active_)
            read_chunk();
        else if ((terminal & POLLIN) == 0 && ready >= 0)
            held_wait_.found_none(now_ms()); // a wait that found nothing: what the splitter holds has waited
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
    // A wait on a printer can last half a minute: a resize meanwhile is shown at once.
    if (signals_.take_resize() && active_) {
        take_terminal_size();
        presenter_.redraw();
    }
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

void TerminalPlatform::flush_input()
{
    // Read through the decoder rather than thrown away, so that the end of a paste under way
    // is seen; a terminal that never stops sending is cut off after a while.
    constexpr int drain_limit = 64; // reads of a whole buffer each
    if (active_) {
        for (int n = 0; n < drain_limit && read_chunk(); ++n) {
        }
        take_input(true);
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
        held.middle = held.middle || e.kind == InputEvent::Kind::mouse_middle;
    }
    return held;
}

} // namespace octavo::terminal
