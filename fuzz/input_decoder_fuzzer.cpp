// Fuzzes the terminal input as the reader takes it: any bytes a terminal might send, in reads
// cut at any places, go through the input splitter with this terminal's key sequences and
// then the key and mouse decoders. Each input is at most one PC key or mouse event and
// comes from one byte at least, so the reader's queue grows by at most one event a byte;
// every event is one the PC keyboard or mouse driver could give; and what waits for the
// rest of a sequence stays short.
#include <curses.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>

#include "fuzz_require.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/input_splitter.h"
#include "platform/terminal/terminal_platform_impl.h"
#include "platform/terminal/terminfo_entry.h"

using namespace octavo;
using namespace octavo::terminal;

namespace {

constexpr size_t max_input = 32 * 1024;
// The longest wait for the rest of a sequence: a key sequence, a mouse report or a control
// sequence is given up well before this.
constexpr size_t max_waiting = 64;

// The extended scan codes of the PC keyboard: Shift-Tab, the Alt letters and digits, the
// function keys in all their shifts, the cursor block, Ctrl with End, PgDn, Home and PgUp.
std::bitset<256> pc_scan_codes()
{
    std::bitset<256> codes;
    const std::pair<int, int> ranges[] = {{15, 15},  {16, 25},  {30, 38},  {44, 50},   {59, 68},   {71, 73},
                                          {75, 75},  {77, 77},  {79, 83},  {84, 113},  {117, 119}, {120, 129}, {132, 132}, {133, 140}};
    for (const auto& [first, last] : ranges)
        for (int c = first; c <= last; ++c)
            codes.set(static_cast<size_t>(c));
    return codes;
}

void require_pc_event(const InputEvent& e)
{
    static const std::bitset<256> scans = pc_scan_codes();
    using K = InputEvent::Kind;
    switch (e.kind) {
    case K::character: FUZZ_REQUIRE(e.code != 0); break;
    case K::extended: FUZZ_REQUIRE(scans.test(e.code)); break;
    case K::break_key: FUZZ_REQUIRE(e.code == 0); break;
    default: FUZZ_REQUIRE(false && "a key decoded as neither character, scan code nor break");
    }
}

// Decodes one key; 1 when it gives an event.
int decoded_events(const TerminalKey& key)
{
    const DecodedKey d = decode_key(key);
    const DecodedKey again = decode_key(key);
    FUZZ_REQUIRE(d.action == again.action && d.event.kind == again.event.kind && d.event.code == again.event.code);
    switch (d.action) {
    case DecodedKey::Action::deliver: require_pc_event(d.event); return 1;
    case DecodedKey::Action::suspend:
    case DecodedKey::Action::paste_begins:
    case DecodedKey::Action::paste_ends:
    case DecodedKey::Action::drop: return 0;
    }
    FUZZ_REQUIRE(false && "an action outside the five");
    return 0;
}

// The splitter of an xterm-256color terminal, its sequences from the terminfo entry.
InputSplitter& splitter()
{
    static InputSplitter s = [] {
        std::FILE* out = std::fopen("/dev/null", "w");
        if (out == nullptr || !load_terminfo("xterm-256color", fileno(out)))
            std::abort();
        return InputSplitter(terminal_key_sequences());
    }();
    return s;
}

// One input through the decoders; the events it gives (0 or 1).
size_t decoded(const TerminalInput& in)
{
    if (in.kind == TerminalInput::Kind::mouse) {
        const auto e = decode_mouse(in.button_state, in.col, in.row);
        if (!e)
            return 0;
        using K = InputEvent::Kind;
        FUZZ_REQUIRE(e->kind == K::mouse_left || e->kind == K::mouse_right || e->kind == K::mouse_middle ||
                     e->kind == K::wheel_up || e->kind == K::wheel_down);
        // A position is a cell of the screen, or none at all.
        FUZZ_REQUIRE((e->col == 0) == (e->row == 0));
        FUZZ_REQUIRE(e->col <= screen_cols && e->row <= screen_rows);
        return 1;
    }
    const size_t events = static_cast<size_t>(decoded_events(in.key));
    if (!in.key.function_key && alt_scan_code(in.key.code)) {
        // Esc before it makes the Alt key: a scan code, never the character as well.
        const DecodedKey alt = decode_key({in.key.function_key, in.key.code, true});
        FUZZ_REQUIRE(alt.action == DecodedKey::Action::deliver && alt.event.kind == InputEvent::Kind::extended);
        require_pc_event(alt.event);
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > max_input)
        return 0;
    InputSplitter& s = splitter();
    s.clear();
    // The first byte says where the reads end: a sequence may be cut anywhere.
    const size_t read_size = data[0] % 16 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t count = size - 1;
    size_t inputs = 0, events = 0;
    for (size_t at = 0; at < count; at += read_size) {
        s.feed(bytes + at, std::min(read_size, count - at));
        while (const auto in = s.next(Waited::briefly)) {
            FUZZ_REQUIRE(++inputs <= count);
            events += decoded(*in);
        }
        FUZZ_REQUIRE(s.waiting_bytes() <= max_waiting);
    }
    // The escape delay passes: whatever waits stands as typed, but the start of a mouse
    // report, which is dropped once its own delay is over.
    for (const Waited waited : {Waited::escape_delay, Waited::report_delay}) {
        while (const auto in = s.next(waited)) {
            FUZZ_REQUIRE(++inputs <= count);
            events += decoded(*in);
        }
        FUZZ_REQUIRE(!s.incomplete() || (waited == Waited::escape_delay && s.awaits_report()));
    }
    FUZZ_REQUIRE(events <= count);
    return 0;
}
