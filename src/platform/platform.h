// The one seam between the reader and the machine: console, input, clock, printer,
// child processes and the character generator. Everything Linux-specific lives behind it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace octavo {

class BinaryFile;

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;

// One text-mode cell: a CP437 character and its attribute (background * 16 + foreground,
// bit 7 of the attribute = blink).
struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// The reader's video memory. Columns and rows are 1-based, as everywhere in the reader.
struct VideoMemory {
    std::array<Cell, screen_cols * screen_rows> cells{};

    Cell& at(int col, int row) { return cells[(row - 1) * screen_cols + (col - 1)]; }
    const Cell& at(int col, int row) const { return cells[(row - 1) * screen_cols + (col - 1)]; }
    bool operator==(const VideoMemory&) const = default;
};

// Cursor as the BIOS keeps it: position, and the scan lines of its shape.
struct CursorState {
    int col = 1;
    int row = 1;
    bool visible = true;
    int start_line = 6;
    int end_line = 7;
    bool operator==(const CursorState&) const = default;
};

// One input event as the PC keyboard or mouse driver would deliver it, before the screen
// services turn it into a KeyCode.
struct InputEvent {
    enum class Kind : uint8_t {
        none,         // time-out: nothing arrived
        character,    // `code` is a CP437 character code (1..255; 0 never)
        extended,     // `code` is a PC scan code (an extended key: arrows, F-keys, Alt-letters)
        mouse_left,   // left button pressed
        mouse_right,  // right button pressed
        mouse_middle, // middle button pressed
        wheel_up,     // pointer moved up (the wheel, on a terminal)
        wheel_down,   // pointer moved down
        break_key,    // Ctrl-C / Ctrl-Break
        terminate,    // SIGTERM, SIGHUP or SIGQUIT: `code` is the signal number
    };
    Kind kind = Kind::none;
    uint8_t code = 0;
    bool pasted = false; // it came inside a bracketed paste: text, not a key pressed
    // Where a mouse press landed: the cell of the 80x25 screen, 1-based; 0 when the terminal
    // did not say or the press fell outside the screen (in the margin of a larger terminal).
    uint8_t col = 0;
    uint8_t row = 0;
    // When a press came, by milliseconds(): a double click is told by when its presses came,
    // not by when the reader got round to taking them.
    uint64_t came_ms = 0;
};

// State of the mouse buttons right now (for pause's "held button" rule).
struct MouseButtons {
    bool left = false;
    bool right = false;
    bool middle = false;
    bool any() const { return left || right || middle; }
};

// --- printer (LPT1) -------------------------------------------------------------------
// The printer device as the reader holds it for the whole run.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // The BIOS printer status byte (0x90 under mask 0xB8: ready).
    virtual uint8_t status() = 0;
    // Sends all of `bytes`; false when the device refused them.
    virtual bool write(std::span<const uint8_t> bytes) = 0;
    // One print command is done; false when the job failed (a spooler that failed).
    virtual bool end_job() = 0;
    // True when what it takes is read as text by a person or a program (a spooler), which
    // on Linux is UTF-8 with LF line ends; false for a printer that takes the PC's own
    // bytes with CR LF and form feeds.
    virtual bool takes_unicode_text() const { return false; }
    // True when what it is sent lands in `file` (an LPT1 path that names it).
    virtual bool writes_into(const BinaryFile& file) const { (void)file; return false; }
    // The device or file it writes, as LPT1 names it, for a failure that ends the run to
    // name; empty for a spooler, whose command is no file.
    virtual std::string file_name() const { return {}; }
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- console -------------------------------------------------------------------
    // Show video memory and the cursor on the terminal (only what changed).
    virtual void present(const VideoMemory& video, const CursorState& cursor) = 0;
    // Wait up to timeout_ms (-1: no limit) for one input event.
    virtual InputEvent read_event(int timeout_ms) = 0;
    // Whether an input event has arrived already, so that read_event would not wait for
    // it. Answered from what the platform holds, without asking the system: it is asked
    // before every key.
    virtual bool input_waiting() { return false; }
    // Empty the type-ahead buffer (a paste under way goes on being marked as one).
    virtual void flush_input() = 0;
    virtual MouseButtons mouse_buttons() = 0;
    virtual bool is_colour_display() = 0;
    // Whether the terminal shows something else than the screen (it is too small for it),
    // so that no message on the screen can be read.
    virtual bool screen_hidden() { return false; }
    // Give the terminal back (normal modes, normal screen) for a child, and take it again.
    virtual void release_terminal() = 0;
    virtual void reclaim_terminal() = 0;
    // The terminal modes, normal screen and cursor as found at start. Safe to call twice.
    virtual void restore_video() = 0;

    // --- clock ---------------------------------------------------------------------
    // Timer ticks at 18.2 per second from a monotonic clock.
    virtual uint32_t ticks() = 0;
    // The same clock in milliseconds, for what a tick is too coarse to time.
    virtual uint64_t milliseconds() = 0;

    // --- environment and child processes ----------------------------------------------
    virtual std::optional<std::string> environment(const std::string& name) = 0;
    // Runs `program` with `arguments` (argument 0 not included) and waits for it; the caller
    // has released the terminal. Returns the exit status, or -1 when it could not be started.
    virtual int run_child(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // A termination signal that arrived and has not ended the run yet (0: none), so that a
    // caller that reads no key after a child still ends as the signal asks.
    virtual int pending_termination() { return 0; }

    // --- character generator (custom character set) ---------------------------------
    // Both adapter tests of the video BIOS; false where no font can be loaded.
    virtual bool adapter_tests_pass() = 0;
    // Height in pixel rows of the characters now on screen.
    virtual int font_height() = 0;
    // Load 256 characters of `height` bytes each.
    virtual void load_font(const uint8_t* patterns, int height) = 0;
    // The loaded characters off (the console's own shown) or on again; nothing where none
    // were loaded.
    virtual void show_book_font(bool /*shown*/) {}

    // --- printer (LPT1) -------------------------------------------------------------
    // Opens the printer for the run. `setting` is the LPT1 environment variable: a device
    // or file path, or "|command" for a spooler; nothing means /dev/lp0. Never fails: a
    // device that cannot be opened is never ready. The default is the real device.
    virtual std::unique_ptr<PrinterPort> open_printer_port(const std::optional<std::string>& setting);
};

} // namespace octavo
