// The terminal platform's record: the terminal's modes, the input queue and the signals.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/terminal/console_font.h"
#include "platform/terminal/input_splitter.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/signals.h"

namespace octavo::terminal {

// Long enough for each byte of a terminal's escape sequence to follow the one before, short
// enough that a lone Esc feels immediate.
constexpr int escape_delay_ms = 50;
// A mouse report cut on its way (a pseudo-terminal, a multiplexer or a network link splits
// the terminal's write) has its rest within the link's round trip, some hundreds of ms on a
// slow remote one. Past this the rest is taken as lost and the start is dropped, so that
// what is typed next is keys again.
constexpr int report_delay_ms = 500;
// A paste whose end mark never comes (a byte lost, a terminal gone mid-paste) is over once
// the input has been quiet this long: a paste comes in one burst, a person's next key later.
constexpr int paste_silence_ms = 3000;

// How long the bytes the splitter holds have waited for their rest, counted from the last
// byte that came: a key whose bytes come slowly (a slow link, a relay that passes each byte
// on by itself) waits anew with each of them, and a lone Esc no longer than its delay. The
// wait ends at the last look at the terminal that found nothing more, never on the clock
// alone: the rest of a key may be in the kernel, unread while the reader draws.
class SequenceWait {
public:
    void bytes_came(int64_t now) { last_byte_ms_ = now; }
    // A read, or a poll, found no input.
    void found_none(int64_t now) { found_none_ms_ = now; }
    int64_t last_byte_ms() const { return last_byte_ms_; }
    Waited waited() const;
    // How long a wait for input may last before the bytes held are due to stand as typed;
    // the start of a mouse report (`report`) has the longer delay.
    int64_t due_in(bool report, int64_t now) const;

private:
    int64_t last_byte_ms_ = 0;
    int64_t found_none_ms_ = 0;
};

// The key sequences the input splitter knows: this terminal's, then those every terminal
// may send, then the paste marks.
std::vector<KeySequence> terminal_key_sequences();
// The splitter of this terminal's input: its keys, and the mouse reports it is asked for.
InputSplitter terminal_input_splitter();

// The reader's modes from those found at start: every byte as it is typed (Ctrl-C, Ctrl-Z
// and Ctrl-S among them), nothing echoed, Enter as the CR it is, no CR added to a line feed,
// and reads that never wait.
termios program_modes_from(const termios& start);

// The monotonic clock, for the platform's waits and its tick count.
uint64_t monotonic_ns();
inline int64_t now_ms() { return static_cast<int64_t>(monotonic_ns() / 1'000'000u); }

class TerminalPlatform final : public Platform {
public:
    TerminalPlatform();
    ~TerminalPlatform() override;
    TerminalPlatform(const TerminalPlatform&) = delete;
    TerminalPlatform& operator=(const TerminalPlatform&) = delete;

    void present(const VideoMemory& video, const CursorState& cursor) override;
    InputEvent read_event(int timeout_ms) override;
    // The events split from what was read; the bytes of a key not whole yet wait for
    // read_event.
    bool input_waiting() override { return !queue_.empty(); }
    void flush_input() override;
    MouseButtons mouse_buttons() override;
    bool is_colour_display() override { return presenter_.depth() != ColourDepth::none; }
    bool screen_hidden() override { return active_ && presenter_.too_small(); }
    void release_terminal() override;
    void reclaim_terminal() override;
    void restore_video() override;
    uint32_t ticks() override;
    uint64_t milliseconds() override;
    // Environment and child programs: child_process.cpp.
    std::optional<std::string> environment(const std::string& name) override;
    int run_child(const std::string& program, const std::vector<std::string>& arguments) override;
    int pending_termination() override { return signals_.termination(); }
    // The character generator: console_font.cpp.
    bool adapter_tests_pass() override;
    int font_height() override;
    void load_font(const uint8_t* patterns, int height) override;
    void show_book_font(bool shown) override;

private:
    // The splitter, made at the first look at the input: the first screen does not wait for it.
    InputSplitter& splitter();
    // Reads everything the terminal has sent into the queue, without waiting.
    void read_terminal_input();
    // One read of everything the terminal has sent; false when nothing was there.
    bool read_chunk();
    // The whole inputs the splitter holds into the queue; an Esc at the end only once its
    // delay is over, or at once with `all` (the start of a mouse report waits on).
    void take_input(bool all = false);
    void queue_input(const TerminalInput& in);
    // Acts on the signals noted since the last look; a break or an end to report.
    std::optional<InputEvent> act_on_signals();
    // The run ends: the terminal is given back without waiting long on it.
    void end_presenting();
    void suspend();
    void take_terminal_size();
    // The reader's own modes, from those found at start, set and kept for coming back.
    void set_program_modes();
    void enable_mouse();
    void disable_mouse();
    // Bracketed paste on the terminal, where it speaks xterm's modes.
    void set_bracketed_paste(bool on);
    // Waits for the child, passing on an end asked of the reader meanwhile.
    int wait_for_child(pid_t pid);
    // For the platform's long waits: the termination noted, and the break typed meanwhile.
    int termination_noted() const;
    void raise_break_if_typed();

    termios start_modes_{};
    termios program_modes_{}; // the reader's: raw input, no echo, no CR added to a line feed
    bool have_start_modes_ = false;
    bool have_terminfo_ = false;
    bool active_ = false;   // the reader owns the terminal
    bool restored_ = false; // restore_video has run
    bool suspend_requested_ = false; // Ctrl-Z read from the terminal
    bool hung_up_ = false;
    bool in_paste_ = false; // between the marks of a bracketed paste
    std::optional<InputSplitter> splitter_;
    SequenceWait held_wait_; // of the bytes the splitter holds
    Presenter presenter_;
    SignalHandlers signals_;
    ConsoleFont console_font_;
    bool book_font_off_ = false; // the console's own characters asked for (show_book_font)
    std::deque<InputEvent> queue_;
    uint64_t start_ns_ = 0;
};

} // namespace octavo::terminal
