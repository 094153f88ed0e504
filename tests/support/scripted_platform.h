// The platform for headless runs: a scripted queue of input events, a fake clock, and a
// record of what the reader asked of the machine.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/printer_device.h"

namespace octavo {

// Thrown when the reader waits for input after the script has run out.
struct ScriptExhausted {};

// In a list of KeyCodes for key(): what follows is pressed once a question shows (later()).
constexpr int question_shown = -1;

class ScriptedPlatform : public Platform {
public:
    // --- the script ------------------------------------------------------------------
    // A KeyCode as get_key returns it: below 128 a character, 128..133 mouse events,
    // otherwise an extended key (scan code = code - 128).
    ScriptedPlatform& key(int key_code);
    // Each byte a character key (CP437).
    ScriptedPlatform& type(std::string_view text);
    ScriptedPlatform& event(InputEvent e);
    // A left press on the screen's cell (col, row), 1-based.
    ScriptedPlatform& click(int col, int row);
    // What is scripted before this was typed ahead: emptying the type-ahead discards it, up
    // to here. What follows arrives while the reader waits, after it has been emptied.
    ScriptedPlatform& later();
    // What follows arrives `ms` milliseconds later on the fake clock, which a wait for input
    // moves on; the type-ahead is only what came before.
    ScriptedPlatform& after_ms(int ms);
    // A key pressed once a question is on the screen: later(), then the key.
    ScriptedPlatform& answer(int key_code) { return later().key(key_code); }
    // Each byte a character key inside a bracketed paste.
    ScriptedPlatform& paste(std::string_view text);
    // The mouse buttons stay down for the next `polls` reads of their state.
    void hold_buttons(int polls) { held_polls_ = polls; }
    bool script_done() const;

    // --- what the reader did -----------------------------------------------------------
    int present_count() const { return present_count_; }
    const VideoMemory& presented() const { return presented_; }
    const CursorState& presented_cursor() const { return presented_cursor_; }
    // Characters of one row as last presented.
    std::string presented_row(int row) const;
    int restore_video_count() const { return restore_video_count_; }
    int release_count() const { return release_count_; }
    const std::vector<std::vector<uint8_t>>& fonts_loaded() const { return fonts_loaded_; }
    struct ChildRun {
        std::string program;
        std::vector<std::string> arguments;
    };
    const std::vector<ChildRun>& children_run() const { return children_run_; }

    // --- settings of the fake machine ------------------------------------------------------
    bool colour = true;
    bool hidden = false; // the terminal too small: only its notice shows
    bool adapter_ok = false;
    int character_height = 16;
    std::map<std::string, std::string> environment_variables;
    int child_exit_status = 0;
    // Runs in place of each child, while the reader waits for it; its result is the
    // child's exit status.
    std::function<int(const ChildRun&)> child_action;
    // Called with every screen presented (to watch screens that a run passes through).
    std::function<void(const VideoMemory&)> on_present;
    void advance_ms(int ms);

    // --- Platform -------------------------------------------------------------------------
    void present(const VideoMemory& video, const CursorState& cursor) override;
    InputEvent read_event(int timeout_ms) override;
    // An event that has arrived waits, where the test asks for the answer; otherwise none
    // ever waits, as in a platform that cannot tell.
    bool input_waiting() override { return tells_input_waiting && !events_.empty() && events_.front().arrived(); }
    bool tells_input_waiting = false;
    void flush_input() override;
    MouseButtons mouse_buttons() override;
    bool is_colour_display() override { return colour; }
    bool screen_hidden() override { return hidden; }
    void release_terminal() override { ++release_count_; }
    void reclaim_terminal() override {}
    void restore_video() override { ++restore_video_count_; }
    uint32_t ticks() override;
    uint64_t milliseconds() override { return clock_ms_; }
    std::optional<std::string> environment(const std::string& name) override;
    int run_child(const std::string& program, const std::vector<std::string>& arguments) override;
    int pending_termination() override { return termination_after_child; }
    // A termination signal noted while the next child runs (0: none).
    int termination_after_child = 0;
    bool adapter_tests_pass() override { return adapter_ok; }
    int font_height() override { return character_height; }
    void load_font(const uint8_t* patterns, int height) override;
    void show_book_font(bool shown) override { book_font_shown_ = shown && !fonts_loaded_.empty(); }
    bool book_font_shown() const { return book_font_shown_; }

    int flushed_events() const { return flushed_; }

    // --- printer ----------------------------------------------------------------------------
    // The fake LPT1: its status byte, the bytes it took and the jobs it ended. With
    // `real_printer` set, the real device that LPT1 names is used instead.
    bool real_printer = false;
    int printer_stall_ms = printer_stall_limit_ms;    // the real device's time-out
    uint8_t printer_status_byte = 0x90;
    bool printer_write_fails = false;
    bool printer_job_fails = false;
    std::vector<uint8_t> printed;
    int printer_jobs_ended = 0;
    int printer_opens = 0;
    std::optional<std::string> printer_setting;      // the LPT1 setting it was opened with
    std::optional<VideoMemory> screen_at_first_print; // what was presented when printing began
    std::unique_ptr<PrinterPort> open_printer_port(const std::optional<std::string>& setting) override;

private:
    struct Scripted {
        InputEvent event;
        bool later = false; // no event: the point from which the script arrives later
        int gap_ms = 0;     // no event: the time until what follows arrives
        bool arrived() const { return !later && gap_ms == 0; }
    };
    std::deque<Scripted> events_;
    uint64_t clock_ms_ = 0;
    int held_polls_ = 0;
    int present_count_ = 0;
    int restore_video_count_ = 0;
    int release_count_ = 0;
    int flushed_ = 0;
    VideoMemory presented_;
    CursorState presented_cursor_;
    std::vector<std::vector<uint8_t>> fonts_loaded_;
    bool book_font_shown_ = false;
    std::vector<ChildRun> children_run_;
};

} // namespace octavo
