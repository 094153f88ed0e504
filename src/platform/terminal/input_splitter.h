// The bytes a terminal sends, split into keys, mouse reports and paste marks: whole reads go
// in, escape sequences come out of the buffer, and an Esc at its end waits for its time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/input_decoder.h"

namespace octavo::terminal {

// How long the bytes at the end of the buffer have waited for the rest.
enum class Waited : uint8_t {
    briefly,      // within the escape delay: the rest may be on its way
    escape_delay, // an Esc or the start of a key sequence stands as typed
    report_delay, // the longer wait of a mouse report's start is over too: it is dropped
};

// One input as ncurses would have read it: a key, or a mouse report's button state (its
// BUTTON*_PRESSED bits).
struct TerminalInput {
    enum class Kind : uint8_t { key, mouse };
    Kind kind = Kind::key;
    TerminalKey key;
    uint64_t button_state = 0;
    int col = -1, row = -1;     // a mouse report's cell on the terminal, 0-based; -1: none
};

class InputSplitter {
public:
    // `sequences`: the key sequences to know, the terminal's own first (the first of equal
    // sequences counts). `sgr_mouse`: the terminal was asked for SGR mouse reports, so that
    // ESC [ M, where it names a key, is that key and no report of the older form.
    explicit InputSplitter(std::vector<KeySequence> sequences, bool sgr_mouse = false);

    void feed(const char* bytes, size_t count);
    // The next whole input. Once the escape delay is over, an Esc or the start of a key
    // sequence at the end of the buffer stands as typed; the start of a mouse report is
    // never keys: it waits for the report delay, and is then dropped.
    std::optional<TerminalInput> next(Waited waited);
    // Bytes wait that may be the start of a longer sequence.
    bool incomplete() const { return !buffer_.empty(); }
    // The bytes that wait are the start of a mouse report or of a paste's mark, whose rest
    // may come later than a key's.
    bool awaits_report() const;
    size_t waiting_bytes() const { return buffer_.size(); }
    void clear() { buffer_.clear(); }

private:
    enum class Match : uint8_t { none, partial, whole };
    // Each looks at the start of `bytes`.
    Match match_sequence(std::string_view bytes, size_t& length, int& key) const;
    Match match_mouse(std::string_view bytes, size_t& length, uint64_t& state, int& col, int& row) const;
    Match match_utf8(size_t& length, int& code) const;
    Match match_control(std::string_view bytes, size_t& length) const;

    struct Known {
        std::string bytes;
        int key;
    };
    std::vector<Known> known_; // in byte order
    size_t longest_ = 0;
    std::optional<int> older_report_key_; // the key ESC [ M is, where it is no report
    std::string buffer_;
};

} // namespace octavo::terminal
