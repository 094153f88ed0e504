// The terminal's pen: an attribute's look on this terminal, and the fewest bytes to switch to it.
#include "platform/terminal/frame_pen.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace octavo::terminal {

namespace {

// How an attribute shows on this terminal; also the terminal's pen.
struct Pen {
    int fg = -1, bg = -1; // terminal colour numbers; -1 on a terminal without colours
    bool bold = false, blink = false, reverse = false;
};

Pen look_of(ColourDepth depth, uint8_t attr)
{
    const int fg = attr & 15;
    const int bg = (attr >> 4) & 7;
    Pen look;
    look.blink = (attr & 0x80) != 0;
    if (depth == ColourDepth::none) {
        // Monochrome: a light background reads as reverse video, a bright one as bold.
        look.reverse = bg > fg;
        look.bold = (fg & 8) != 0;
        return look;
    }
    const TerminalColour f = terminal_colour(depth, fg, true);
    look.fg = f.number;
    look.bold = f.bold;
    look.bg = terminal_colour(depth, bg, false).number;
    return look;
}

// The pen that shows `look`, straight or with its colours swapped under reverse video.
Pen raw_pen(Pen look, bool reversed)
{
    if (reversed) {
        std::swap(look.fg, look.bg);
        look.reverse = true;
    }
    return look;
}

// One ESC [ ... m sequence's parameters, or false for anything else. `prefix` gets what
// stands before it (a character-set choice in some resets).
bool sgr_parameters(std::string_view s, std::string_view& prefix, std::string_view& params)
{
    const size_t csi = s.rfind("\x1b[");
    if (csi == std::string_view::npos || s.size() < csi + 3 || s.back() != 'm')
        return false;
    params = s.substr(csi + 2, s.size() - csi - 3);
    if (!std::all_of(params.begin(), params.end(), [](char c) { return (c >= '0' && c <= '9') || c == ';'; }))
        return false;
    prefix = s.substr(0, csi);
    return prefix.find('\x1b') == std::string_view::npos || prefix == "\x1b(B";
}

// Several attribute sequences as one where they are all ESC [ ... m: one sequence with
// the parameters joined, which every terminal that takes them apart takes together.
std::string join_sgr(const std::vector<std::string>& pieces)
{
    std::string out, params;
    bool open = false;
    const auto close = [&] {
        if (open)
            out += "\x1b[" + params + "m";
        params.clear();
        open = false;
    };
    for (const std::string& piece : pieces) {
        std::string_view prefix, p;
        if (piece.empty())
            continue;
        if (!sgr_parameters(piece, prefix, p) || (open && !prefix.empty())) {
            close();
            if (!sgr_parameters(piece, prefix, p)) {
                out += piece;
                continue;
            }
        }
        if (!open) {
            out += prefix;
            open = true;
        } else {
            params += ';';
        }
        params += p.empty() ? std::string_view("0") : p;
    }
    close();
    return out;
}

// The bytes from one pen to another: only what differs, or a reset and everything when an
// attribute has to go that the terminal cannot end alone.
std::string pen_change(const TerminalCaps& caps, CapCache& strings, const Pen* from, const Pen& to)
{
    std::vector<std::string> pieces;
    Pen now;
    bool full = from == nullptr;
    if (!full) {
        now = *from;
        full = (now.bold && !to.bold) || (now.blink && !to.blink) ||
               (now.reverse && !to.reverse && caps.reverse_off.empty());
    }
    if (full) {
        pieces.push_back(caps.reset_attributes);
        now = Pen{};
        now.fg = now.bg = -2; // after a reset the terminal's own colours are in force
    }
    if (now.reverse && !to.reverse)
        pieces.push_back(caps.reverse_off);
    if (to.bold && !now.bold)
        pieces.push_back(caps.bold);
    if (to.blink && !now.blink)
        pieces.push_back(caps.blink);
    if (to.reverse && !now.reverse)
        pieces.push_back(caps.reverse);
    if (to.fg >= 0 && to.fg != now.fg && caps.foreground)
        pieces.emplace_back(strings.foreground(to.fg));
    if (to.bg >= 0 && to.bg != now.bg && caps.background)
        pieces.emplace_back(strings.background(to.bg));
    return join_sgr(pieces);
}

// Whether `look` shows the same under reverse video on every terminal. Bold and blink are
// not: xterm brightens the foreground it was given and then swaps, so the brightness lands
// on the background, where the Linux console swaps first and brightens what it shows (and
// rxvt brightens the background for blink before its swap). A bright colour number is bold
// by another name on some terminals, so it takes no reverse video either. Plain colours
// swap alike everywhere.
bool reverses_alike(const Pen& look)
{
    const auto bright = [](int n) { return n >= 8 && n < 16; };
    return !look.bold && !look.blink && !bright(look.fg) && !bright(look.bg);
}

} // namespace

PenSwitch pen_switch(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, uint8_t attr,
                     bool plain_pen)
{
    return pen_switch(caps, strings, model.attr, model.pen_reversed, attr, plain_pen);
}

PenSwitch pen_switch(const TerminalCaps& caps, CapCache& strings, int from_attr, bool from_reversed, uint8_t attr,
                     bool plain_pen)
{
    if (from_attr == attr && (!plain_pen || !from_reversed))
        return PenSwitch{{}, from_reversed};
    // Worked out once for each pen in force, attribute and kind of use.
    const uint32_t from_key = from_attr >= 0 ? static_cast<uint32_t>(from_attr) : 256u;
    const uint32_t key = from_key | (from_reversed ? 1u << 9 : 0u) | static_cast<uint32_t>(attr) << 10 |
                         (plain_pen ? 1u << 18 : 0u);
    if (const CapCache::Pen* kept = strings.find_pen(key))
        return PenSwitch{kept->bytes, kept->reversed};
    const Pen to = look_of(caps.depth, attr);
    std::optional<Pen> from;
    if (from_attr >= 0)
        from = raw_pen(look_of(caps.depth, static_cast<uint8_t>(from_attr)), from_reversed);
    std::string bytes = pen_change(caps, strings, from ? &*from : nullptr, to);
    bool reversed = false;
    // The same colours swapped under reverse video: a status bar over text costs a few
    // bytes instead of two colour numbers. Only where that looks alike on every terminal.
    if (!plain_pen && caps.depth != ColourDepth::none && !caps.reverse.empty() && caps.reverse_with_colour &&
        !to.reverse && reverses_alike(to)) {
        std::string swapped = pen_change(caps, strings, from ? &*from : nullptr, raw_pen(to, true));
        if (swapped.size() < bytes.size()) {
            bytes = std::move(swapped);
            reversed = true;
        }
    }
    const CapCache::Pen kept = strings.keep_pen(key, std::move(bytes), reversed);
    return PenSwitch{kept.bytes, kept.reversed};
}

uint8_t most_common_erasable(ColourDepth depth, const Cell* cells, size_t n)
{
    // Most rows are in one attribute.
    if (n > 0 && std::all_of(cells, cells + n, [&](const Cell& c) { return c.attr == cells[0].attr; }))
        return erases_plainly(depth, cells[0].attr) ? cells[0].attr : 0x07;
    std::array<uint16_t, 256> count{};
    for (size_t i = 0; i < n; ++i)
        ++count[cells[i].attr];
    // The most cells, and of those the lowest attribute.
    int best = -1;
    for (int attr = 0; attr < 256; ++attr)
        if (count[static_cast<size_t>(attr)] > (best < 0 ? 0 : count[static_cast<size_t>(best)]) &&
            erases_plainly(depth, static_cast<uint8_t>(attr)))
            best = attr;
    return static_cast<uint8_t>(best >= 0 ? best : 0x07);
}

bool erases_plainly(ColourDepth depth, uint8_t attr)
{
    return depth != ColourDepth::none || !look_of(depth, attr).reverse; // colours take no reverse video
}

} // namespace octavo::terminal
