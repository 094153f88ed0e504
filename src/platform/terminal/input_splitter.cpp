// Splitting terminal input: key sequences by longest match, xterm mouse reports (SGR and the
// older three-byte form), UTF-8 characters, Esc with a letter or the eighth bit as Alt.
#include "platform/terminal/input_splitter.h"

#include <curses.h>

#include <algorithm>
#include <string_view>

namespace octavo::terminal {

namespace {

constexpr char esc = '\x1b';

// The ncurses button state of an xterm mouse report's button code, for presses only.
uint64_t press_state(int code)
{
    if ((code & (32 | 128)) != 0)
        return 0; // motion, or the buttons past the wheel (back, forward), which the reader has no use for
    const int button = code & 3;
    if ((code & 64) != 0)
        return button == 0 ? BUTTON4_PRESSED : button == 1 ? BUTTON5_PRESSED : 0;
    switch (button) {
    case 0: return BUTTON1_PRESSED;
    case 1: return BUTTON2_PRESSED;
    case 2: return BUTTON3_PRESSED;
    default: return 0; // a release in the older form
    }
}

// The character of a key of the keypad in its application mode (ESC O and a letter), which
// the reader asks the terminal for; 0 for any other.
int keypad_character(char mode, char final)
{
    if (mode != 'O')
        return 0;
    if (final >= 'p' && final <= 'y')
        return '0' + (final - 'p');
    switch (final) {
    case 'k': return '+';
    case 'm': return '-';
    case 'j': return '*';
    case 'o': return '/';
    case 'n': return '.';
    case 'l': return ',';
    case 'X': return '=';
    case 'M': return '\r';
    default: return 0;
    }
}

// The key of xterm's modifyOtherKeys form (ESC [ 27 ; modifiers ; character ~) or the CSI u
// form (ESC [ character ; modifiers u), where it is one the reader has: Ctrl-C, the break,
// Ctrl-Z, the suspend, and Alt with a letter or digit.
std::optional<TerminalKey> modified_key(std::string_view sequence)
{
    int values[3] = {0, 0, 0};
    size_t count = 1;
    for (const char c : sequence.substr(2, sequence.size() - 3)) {
        if (c == ';' && count < 3)
            ++count;
        else if (c >= '0' && c <= '9' && values[count - 1] < 0x110000)
            values[count - 1] = values[count - 1] * 10 + (c - '0');
        else
            return std::nullopt;
    }
    int character = 0, modifiers = 0; // modifiers: 1 and Shift 1, Alt 2, Ctrl 4
    if (sequence.back() == '~' && count == 3 && values[0] == 27) {
        modifiers = values[1] - 1;
        character = values[2];
    } else if (sequence.back() == 'u' && count == 2) {
        character = values[0];
        modifiers = values[1] - 1;
    } else {
        return std::nullopt;
    }
    if ((modifiers & ~1) == 4 && (character == 'c' || character == 'C'))
        return TerminalKey{false, 3, false};
    if ((modifiers & ~1) == 4 && (character == 'z' || character == 'Z'))
        return TerminalKey{false, 26, false};
    if ((modifiers & ~1) == 2 && alt_scan_code(character))
        return TerminalKey{false, character, true};
    return std::nullopt;
}

// The bytes of the UTF-8 character that `lead` starts; 0 for a byte that starts none.
size_t utf8_length(unsigned char lead)
{
    return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
}

// The bytes of the UTF-8 character `bytes` starts with, counting those still to come; 1 for a
// byte that starts none.
size_t character_length(std::string_view bytes)
{
    const size_t n = std::max<size_t>(1, utf8_length(static_cast<unsigned char>(bytes[0])));
    for (size_t i = 1; i < n && i < bytes.size(); ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)
            return i;
    return n;
}

} // namespace

InputSplitter::InputSplitter(std::vector<KeySequence> sequences, bool sgr_mouse)
{
    for (const KeySequence& s : sequences) {
        if (s.sequence == nullptr || s.sequence[0] == '\0')
            continue;
        const std::string bytes = s.sequence;
        if (std::none_of(known_.begin(), known_.end(), [&](const Known& k) { return k.bytes == bytes; }))
            known_.push_back(Known{bytes, s.key});
    }
    // In byte order, so that a key is found by halving: the sequences a buffer starts with
    // are its prefixes, those it may grow into follow it.
    std::sort(known_.begin(), known_.end(), [](const Known& a, const Known& b) { return a.bytes < b.bytes; });
    for (const Known& k : known_)
        longest_ = std::max(longest_, k.bytes.size());
    const auto older_report = std::find_if(known_.begin(), known_.end(), [](const Known& k) { return k.bytes == "\x1b[M"; });
    if (sgr_mouse && older_report != known_.end())
        older_report_key_ = older_report->key;
}

void InputSplitter::feed(const char* bytes, size_t count) { buffer_.append(bytes, count); }

InputSplitter::Match InputSplitter::match_sequence(std::string_view buffer, size_t& length, int& key) const
{
    const auto at_or_after = [&](std::string_view bytes) {
        return std::lower_bound(known_.begin(), known_.end(), bytes,
                                [](const Known& k, std::string_view b) { return std::string_view(k.bytes) < b; });
    };
    length = 0;
    // The longest sequence the buffer starts with.
    for (size_t n = std::min(buffer.size(), longest_); n > 0; --n) {
        const auto k = at_or_after(buffer.substr(0, n));
        if (k != known_.end() && k->bytes == buffer.substr(0, n)) {
            length = n;
            key = k->key;
            return Match::whole;
        }
    }
    // Else a longer one it may still become.
    const auto k = at_or_after(buffer);
    return k != known_.end() && k->bytes.size() > buffer.size() && std::string_view(k->bytes).starts_with(buffer)
               ? Match::partial
               : Match::none;
}

InputSplitter::Match InputSplitter::match_mouse(std::string_view b, size_t& length, uint64_t& state, int& col,
                                               int& row) const
{
    if (b.size() < 3)
        return std::string_view("\x1b[<").substr(0, b.size()) == b || std::string_view("\x1b[M").substr(0, b.size()) == b
                   ? Match::partial
                   : Match::none;
    if (b.substr(0, 3) == "\x1b[M") {
        if (b.size() < 6)
            return Match::partial;
        length = 6;
        state = press_state(static_cast<unsigned char>(b[3]) - 32);
        // Column and row as 32 + their 1-based number.
        col = static_cast<unsigned char>(b[4]) - 33;
        row = static_cast<unsigned char>(b[5]) - 33;
        return Match::whole;
    }
    if (b.substr(0, 3) != "\x1b[<")
        return Match::none;
    // ESC [ < code ; column ; row M (press) or m (release)
    int fields = 0;
    int value[3] = {0, 0, 0}; // code, 1-based column, 1-based row
    for (size_t i = 3; i < b.size(); ++i) {
        const char c = b[i];
        if (c >= '0' && c <= '9') {
            if (value[fields] < 100000) // no screen is that large: more digits change nothing
                value[fields] = value[fields] * 10 + (c - '0');
        } else if (c == ';' && fields < 2) {
            ++fields;
        } else if ((c == 'M' || c == 'm') && fields == 2) {
            length = i + 1;
            state = c == 'M' ? press_state(value[0]) : 0;
            col = value[1] - 1;
            row = value[2] - 1;
            return Match::whole;
        } else {
            return Match::none;
        }
        if (i > 32)
            return Match::none;
    }
    return Match::partial;
}

// A whole control sequence: ESC [ parameters final, or ESC O, parameters (an older form of
// modified keys) and a final.
InputSplitter::Match InputSplitter::match_control(std::string_view b, size_t& length) const
{
    if (b.size() < 2)
        return Match::partial;
    if (b[1] == 'O') {
        for (size_t i = 2; i < b.size() && i < 8; ++i) {
            const auto c = static_cast<unsigned char>(b[i]);
            if (c >= 0x40 && c <= 0x7E) {
                length = i + 1;
                return Match::whole;
            }
            if (!(c >= '0' && c <= '9') && c != ';')
                return Match::none;
        }
        return b.size() < 8 ? Match::partial : Match::none;
    }
    if (b[1] != '[')
        return Match::none;
    for (size_t i = 2; i < b.size() && i < 32; ++i) {
        const auto c = static_cast<unsigned char>(b[i]);
        // A '$' after a number ends the sequence: rxvt's Shift keys (ESC [ 7 $ is Shift-Home).
        const bool shift_final = c == '$' && i > 2 && b.find_first_not_of("0123456789", 2) == i;
        if ((c >= 0x40 && c <= 0x7E && !(i == 2 && c == '[')) || shift_final) {
            length = i + 1;
            return Match::whole;
        }
        if (c < 0x20 || c > 0x7E)
            return Match::none;
    }
    return b.size() < 32 ? Match::partial : Match::none;
}

InputSplitter::Match InputSplitter::match_utf8(size_t& length, int& code) const
{
    const auto lead = static_cast<unsigned char>(buffer_[0]);
    const size_t n = utf8_length(lead);
    if (n == 0)
        return Match::none;
    int value = n == 1 ? lead : lead & (0x3F >> (n - 1));
    for (size_t i = 1; i < n; ++i) {
        if (i >= buffer_.size())
            return Match::partial;
        const auto cont = static_cast<unsigned char>(buffer_[i]);
        if ((cont & 0xC0) != 0x80)
            return Match::none;
        value = value << 6 | (cont & 0x3F);
    }
    length = n;
    code = value;
    return Match::whole;
}

bool InputSplitter::awaits_report() const
{
    // A paste's mark cut after ESC [ 2 0 or later: timed out, its rest would be typed into
    // a prompt and the paste not end.
    for (const KeySequence& mark : paste_sequences()) {
        const std::string_view whole = mark.sequence;
        if (buffer_.size() >= 4 && buffer_.size() < whole.size() && whole.starts_with(buffer_))
            return true;
    }
    // ESC [ < or ESC [ M and less than a whole report; ESC [ alone may still be a key. A key
    // of the terminal's own that the bytes make (ESC [ M is F1 on some consoles) stays one.
    size_t length = 0;
    uint64_t state = 0;
    int key = 0, col = -1, row = -1;
    return buffer_.size() >= 3 && match_mouse(buffer_, length, state, col, row) == Match::partial &&
           match_sequence(buffer_, length, key) != Match::whole;
}

std::optional<TerminalInput> InputSplitter::next(Waited waited)
{
    const bool timed_out = waited != Waited::briefly;
    while (!buffer_.empty()) {
        TerminalInput in;
        if (buffer_[0] == esc) {
            // The keypad in the application mode the reader asks for types its characters,
            // whatever the entry calls its keys (Home for 7, F5 for 4 on a VT100).
            if (const int typed = buffer_.size() >= 3 ? keypad_character(buffer_[1], buffer_[2]) : 0; typed != 0) {
                buffer_.erase(0, 3);
                in.key = TerminalKey{false, typed, false};
                return in;
            }
            // The entry's key (putty-sco's F1): reports of the older form were not asked for.
            if (older_report_key_ && buffer_.starts_with("\x1b[M")) {
                buffer_.erase(0, 3);
                in.key = TerminalKey{true, *older_report_key_, false};
                return in;
            }
            size_t mouse_length = 0, key_length = 0;
            uint64_t state = 0;
            int key = 0;
            int col = -1, row = -1;
            const Match mouse = match_mouse(buffer_, mouse_length, state, col, row);
            const Match seq = match_sequence(buffer_, key_length, key);
            if (mouse == Match::whole) {
                buffer_.erase(0, mouse_length);
                if (state == 0)
                    continue; // releases and motion say nothing to the reader
                in.kind = TerminalInput::Kind::mouse;
                in.button_state = state;
                in.col = col;
                in.row = row;
                return in;
            }
            if (awaits_report()) {
                // Made keys, a report cut on its way would be an Esc and typed characters.
                if (waited == Waited::report_delay)
                    buffer_.clear(); // its rest is lost
                return std::nullopt;
            }
            size_t control_length = 0;
            const Match control = match_control(buffer_, control_length);
            if ((mouse == Match::partial || seq == Match::partial || control == Match::partial) && !timed_out)
                return std::nullopt; // the rest may be on its way
            if (seq == Match::whole) {
                buffer_.erase(0, key_length);
                in.key = TerminalKey{true, key, false};
                return in;
            }
            if (control == Match::whole) {
                const auto modified = modified_key(std::string_view(buffer_).substr(0, control_length));
                buffer_.erase(0, control_length);
                if (modified) {
                    in.key = *modified;
                    return in;
                }
                continue; // a key this terminal's entry does not name: none the reader knows
            }
            // Esc before a whole key is that key with Alt, as some terminals send it (and as
            // Esc typed just before the key arrives over a slow link): the key, Alt ignored as
            // Shift is with the cursor keys, never an Esc that would leave the chapter. Esc
            // before a character the sequence stands for (the keypad's, a modified letter's)
            // is Alt with a character: nothing, as below.
            if (buffer_.size() >= 2 && buffer_[1] == esc) {
                const std::string_view rest = std::string_view(buffer_).substr(1);
                if (rest.size() >= 3 && keypad_character(rest[1], rest[2]) != 0) {
                    buffer_.erase(0, 4);
                    continue;
                }
                size_t inner_key = 0, inner_control = 0, inner_mouse = 0;
                const bool older_key = older_report_key_ && rest.starts_with("\x1b[M");
                const Match key_after = older_key ? Match::whole : match_sequence(rest, inner_key, key);
                const Match control_after = match_control(rest, inner_control);
                const Match mouse_after = older_key ? Match::none : match_mouse(rest, inner_mouse, state, col, row);
                if (older_key) {
                    inner_key = 3;
                    key = *older_report_key_;
                }
                const bool partial =
                    key_after == Match::partial || control_after == Match::partial || mouse_after == Match::partial;
                if (partial && !timed_out)
                    return std::nullopt;
                if (mouse_after != Match::whole && key_after == Match::whole) {
                    buffer_.erase(0, 1 + inner_key);
                    in.key = TerminalKey{true, key, false};
                    return in;
                }
                if (mouse_after != Match::whole && control_after == Match::whole) {
                    buffer_.erase(0, 1 + inner_control);
                    continue;
                }
            }
            // Esc and a letter sent together is how a terminal says Alt and that letter.
            if (buffer_.size() >= 2 && alt_scan_code(static_cast<unsigned char>(buffer_[1]))) {
                in.key = TerminalKey{false, static_cast<unsigned char>(buffer_[1]), true};
                buffer_.erase(0, 2);
                return in;
            }
            // Esc and any other key sent together is Alt with that key, which makes no PC key:
            // nothing, as with the eighth bit. Esc before Esc or a sequence's start stays Esc.
            if (buffer_.size() >= 2 && buffer_[1] != esc && buffer_[1] != '[' && buffer_[1] != 'O') {
                const size_t length = 1 + character_length(std::string_view(buffer_).substr(1));
                if (length > buffer_.size() && !timed_out)
                    return std::nullopt;
                buffer_.erase(0, length);
                continue;
            }
            if (buffer_.size() == 1 && !timed_out)
                return std::nullopt;
            buffer_.erase(0, 1);
            in.key = TerminalKey{false, 27, false};
            return in;
        }
        size_t length = 0;
        int key = 0;
        // Keys that start otherwise: a DEL or Ctrl-H as the terminal's Backspace.
        const auto first = static_cast<unsigned char>(buffer_[0]);
        if ((first < 0x20 || first == 0x7F) && match_sequence(buffer_, length, key) == Match::whole) {
            buffer_.erase(0, length);
            in.key = TerminalKey{true, key, false};
            return in;
        }
        int code = 0;
        const Match m = match_utf8(length, code);
        if (m == Match::partial && !timed_out)
            return std::nullopt;
        if (m != Match::whole) {
            // Not UTF-8: a terminal that sends Alt as the eighth bit sent Alt and the key.
            buffer_.erase(0, 1);
            if (const int plain = first & 0x7F; first >= 0x80 && alt_scan_code(plain)) {
                in.key = TerminalKey{false, plain, true};
                return in;
            }
            continue; // nothing a key could have sent
        }
        buffer_.erase(0, length);
        in.key = TerminalKey{false, code, false};
        return in;
    }
    return std::nullopt;
}

} // namespace octavo::terminal
