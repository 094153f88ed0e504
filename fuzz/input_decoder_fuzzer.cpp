// Fuzzes the terminal input decoder with any bytes a terminal might send: curses reads them
// with the reader's own key sequences defined, as the terminal platform does, and every key
// it gives is decoded as a key, as an Alt key and as a mouse report. Each key is at most one
// PC key or mouse event, so the reader's input queue grows by at most one event a byte, and
// every event is one the PC keyboard or mouse driver could give.
#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <bitset>
#include <clocale>
#include <cstdio>
#include <string_view>

#include "fuzz_require.h"
#include "platform/terminal/input_decoder.h"

using namespace octavo;
using namespace octavo::terminal;

namespace {

// The pipe curses reads from holds a whole input at once.
constexpr size_t max_input = 32 * 1024;

// The extended scan codes of the PC keyboard: Shift-Tab, the Alt letters and digits, the
// function keys in all their shifts, the cursor block.
std::bitset<256> pc_scan_codes()
{
    std::bitset<256> codes;
    const std::pair<int, int> ranges[] = {{15, 15},  {16, 25},  {30, 38},  {44, 50},   {59, 68},   {71, 73},
                                          {75, 75},  {77, 77},  {79, 83},  {84, 113},  {120, 129}, {133, 140}};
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
    case DecodedKey::Action::suspend: return 0;
    case DecodedKey::Action::drop: return 0;
    }
    FUZZ_REQUIRE(false && "an action outside the three");
    return 0;
}

struct Terminal {
    int write_fd = -1;
    int read_fd = -1;

    Terminal()
    {
        int fds[2];
        // Not blocking: curses reads the rest of a mouse report whatever its delay says, and
        // an input may end inside one.
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0 || fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(max_input) * 2) < 0)
            std::abort();
        read_fd = fds[0], write_fd = fds[1];
        std::setlocale(LC_CTYPE, "C.UTF-8");
        setenv("TERM", "xterm-256color", 1);
        FILE* in = fdopen(read_fd, "r");
        FILE* out = std::fopen("/dev/null", "w");
        if (in == nullptr || out == nullptr || newterm(nullptr, out, in) == nullptr)
            std::abort();
        set_escdelay(0); // the whole input is in the pipe: nothing comes later
        raw();
        noecho();
        keypad(stdscr, TRUE);
        for (const KeySequence& k : common_key_sequences())
            if (key_defined(k.sequence) == 0)
                define_key(k.sequence, k.key);
        mousemask(ALL_MOUSE_EVENTS, nullptr);
        mouseinterval(0); // no waiting to see whether a press becomes a click
        nodelay(stdscr, TRUE);
    }

    int pending() const
    {
        int n = 0;
        return ioctl(read_fd, FIONREAD, &n) == 0 ? n : -1;
    }
};

// Curses (6.4) keeps an SGR mouse report's parameters in a fixed array and writes past it
// when a report has more than 32: the stack is smashed before any of the reader's code
// sees a key, and the reader has no guard against it yet. Such inputs are left out here so
// that the decoder's own faults still show.
bool overflows_curses_mouse_parameters(std::string_view in)
{
    for (size_t at = in.find("\x1b[<"); at != std::string_view::npos; at = in.find("\x1b[<", at + 1)) {
        int separators = 0;
        for (size_t i = at + 3; i < in.size() && in[i] != 'M' && in[i] != 'm'; ++i)
            if (in[i] == ';' && ++separators >= 32)
                return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Terminal terminal;
    if (size == 0 || size > max_input ||
        overflows_curses_mouse_parameters({reinterpret_cast<const char*>(data), size}))
        return 0;
    if (write(terminal.write_fd, data, size) != static_cast<ssize_t>(size))
        std::abort();

    size_t events = 0;
    size_t keys = 0;
    size_t errors = 0;
    for (;;) {
        wint_t code = 0;
        const int status = wget_wch(stdscr, &code);
        if (status == ERR) {
            // Curses says ERR for a byte that is no character too; the reader reads on while
            // the terminal has bytes for it, and so does this.
            if (terminal.pending() == 0)
                break;
            FUZZ_REQUIRE(++errors <= size); // each ERR takes a byte at least
            continue;
        }
        ++keys;
        FUZZ_REQUIRE(keys <= size); // every key comes from at least one byte
        const TerminalKey key{status == KEY_CODE_YES, static_cast<int>(code), false};
        if (key.function_key && key.code == KEY_MOUSE) {
            MEVENT m{};
            if (getmouse(&m) == OK)
                if (auto e = decode_mouse(m.bstate, m.x, m.y)) {
                    using K = InputEvent::Kind;
                    FUZZ_REQUIRE(e->kind == K::mouse_left || e->kind == K::mouse_right ||
                                 e->kind == K::wheel_up || e->kind == K::wheel_down);
                    // A position is a cell of the screen, or none at all.
                    FUZZ_REQUIRE((e->col == 0) == (e->row == 0));
                    FUZZ_REQUIRE(e->col <= screen_cols && e->row <= screen_rows);
                    ++events;
                }
            continue;
        }
        events += static_cast<size_t>(decoded_events(key));
        if (!key.function_key && alt_scan_code(key.code)) {
            // Esc before it makes the Alt key: a scan code, never the character as well.
            const DecodedKey alt = decode_key({false, key.code, true});
            FUZZ_REQUIRE(alt.action == DecodedKey::Action::deliver && alt.event.kind == InputEvent::Kind::extended);
            require_pc_event(alt.event);
        }
    }
    FUZZ_REQUIRE(events <= size);
    FUZZ_REQUIRE(terminal.pending() == 0); // curses took every byte; none waits for the next input
    flushinp();
    return 0;
}
