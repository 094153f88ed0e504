// The frame encoder: a model of what the terminal shows, and the cheapest bytes to change it.
#include "platform/terminal/frame_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "format/cp437.h"

namespace octavo::terminal {

namespace {

constexpr int index_of(int col, int row) { return (row - 1) * screen_cols + (col - 1); }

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

const std::array<std::string, 256>& glyph_bytes()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int b = 0; b < 256; ++b) {
            char32_t c = cp437_to_unicode(static_cast<uint8_t>(b));
            // Never a control code on the wire.
            if (c < 0x20 || c == 0x7F)
                c = U' ';
            t[static_cast<size_t>(b)] = utf8_encode(c);
        }
        return t;
    }();
    return table;
}

// Both show as a space; other blank-looking glyphs keep their own character.
bool is_blank(uint8_t ch) { return ch == ' ' || ch == 0; }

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

struct ScrollPlan {
    int top = 0, bottom = 0; // the region, 1-based rows
    int shift = 0;           // > 0: rows move up by shift; < 0: down
};

class Encoder {
public:
    Encoder(const TerminalCaps& caps, TerminalModel model) : caps_(caps), m_(std::move(model)) {}

    void clear_all(const VideoMemory& next);
    void scroll(const ScrollPlan& plan, const VideoMemory& next);
    void draw_changes(const VideoMemory& next) { draw_rows(next, 1, screen_rows); }
    void draw_rows(const VideoMemory& next, int first, int last);
    void place_cursor(const CursorState& cursor);
    void reset_region();

    std::string& out() { return out_; }
    TerminalModel& model() { return m_; }

private:
    bool differs(int i, const VideoMemory& next) const { return !m_.known[i] || !same_look(m_.cells.cells[i], next.cells[i]); }
    bool same_look(const Cell& a, const Cell& b) const
    {
        if (a == b)
            return true;
        // A blank shows only its background.
        return caps_.depth != ColourDepth::none && is_blank(a.ch) && is_blank(b.ch) && ((a.attr ^ b.attr) & 0x70) == 0;
    }
    // Whether `cell` shows as it should when written with the attribute in force.
    bool fits_current(const Cell& cell) const
    {
        return m_.attr >= 0 && same_look(Cell{cell.ch, static_cast<uint8_t>(m_.attr)}, cell);
    }
    bool fits_current_plain(const Cell& cell) const { return fits_current(cell) && !m_.pen_reversed; }
    std::string move_bytes(int row, int col) const;
    void move_to(int row, int col);
    // plain_pen: no reverse video, because an erase follows (it would erase in the
    // pen's background, which reverse video makes ambiguous).
    void set_attr(uint8_t attr, bool plain_pen = false);
    std::string attr_bytes(uint8_t attr, bool plain_pen, bool& reversed) const;
    void put(int col, int row, const Cell& cell);
    void row_changes(int row, const VideoMemory& next);
    bool clear_tail(int row, int col, const VideoMemory& next);
    bool line_feed_safe() const
    {
        return m_.row > 0 && m_.region_bottom > 0 && m_.row != m_.region_bottom && m_.row < screen_rows &&
               !caps_.scroll_forward.empty() && caps_.scroll_forward == "\n";
    }

    const TerminalCaps& caps_;
    TerminalModel m_;
    std::string out_;
};

std::string Encoder::move_bytes(int row, int col) const
{
    std::string best = caps_.cursor_address(row - 1, col - 1);
    const auto consider = [&](std::string candidate) {
        if (candidate.size() < best.size())
            best = std::move(candidate);
    };
    const bool col_known = m_.col > 0;
    if (m_.row == row && col_known) {
        if (col == 1)
            consider(caps_.carriage_return);
        if (col > m_.col && caps_.column_forward)
            consider(caps_.column_forward(col - m_.col));
        if (caps_.column_address)
            consider(caps_.column_address(col - 1));
    }
    if (m_.row > 0 && col_known && m_.col == col && caps_.row_address)
        consider(caps_.row_address(row - 1));
    if (col == 1 && caps_.row_address)
        consider(caps_.carriage_return + caps_.row_address(row - 1));
    if (col == 1 && row == m_.row + 1 && line_feed_safe())
        consider(caps_.carriage_return + caps_.scroll_forward);
    return best;
}

void Encoder::move_to(int row, int col)
{
    if (m_.row == row && m_.col == col)
        return;
    out_ += move_bytes(row, col);
    m_.row = row;
    m_.col = col;
}

// The bytes from one pen to another: only what differs, or a reset and everything when an
// attribute has to go that the terminal cannot end alone.
std::string pen_change(const TerminalCaps& caps, const Pen* from, const Pen& to)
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
        pieces.push_back(caps.foreground(to.fg));
    if (to.bg >= 0 && to.bg != now.bg && caps.background)
        pieces.push_back(caps.background(to.bg));
    return join_sgr(pieces);
}

std::string Encoder::attr_bytes(uint8_t attr, bool plain_pen, bool& reversed) const
{
    reversed = false;
    if (m_.attr == attr && (!plain_pen || !m_.pen_reversed)) {
        reversed = m_.pen_reversed;
        return {};
    }
    const Pen to = look_of(caps_.depth, attr);
    std::optional<Pen> from;
    if (m_.attr >= 0)
        from = raw_pen(look_of(caps_.depth, static_cast<uint8_t>(m_.attr)), m_.pen_reversed);
    std::string best = pen_change(caps_, from ? &*from : nullptr, to);
    // The same colours swapped under reverse video: a status bar over text costs a few
    // bytes instead of two colour numbers.
    if (!plain_pen && caps_.depth != ColourDepth::none && !caps_.reverse.empty() && !to.reverse) {
        std::string swapped = pen_change(caps_, from ? &*from : nullptr, raw_pen(to, true));
        if (swapped.size() < best.size()) {
            best = std::move(swapped);
            reversed = true;
        }
    }
    return best;
}

void Encoder::set_attr(uint8_t attr, bool plain_pen)
{
    bool reversed = false;
    out_ += attr_bytes(attr, plain_pen, reversed);
    m_.attr = attr;
    m_.pen_reversed = reversed;
}

void Encoder::put(int col, int row, const Cell& cell)
{
    const int i = index_of(col, row);
    out_ += glyph_bytes()[cell.ch];
    m_.cells.cells[i] = Cell{cell.ch, static_cast<uint8_t>(m_.attr)};
    m_.known[i] = true;
    if (col < screen_cols) {
        m_.col = col + 1;
    } else {
        // At the right margin the cursor waits to wrap; where it stands depends on the terminal.
        m_.row = -1;
        m_.col = -1;
    }
}

void Encoder::clear_all(const VideoMemory& next)
{
    reset_region();
    std::array<int, 256> count{};
    for (const Cell& c : next.cells)
        ++count[c.attr];
    const auto base = static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
    set_attr(base, true);
    out_ += caps_.clear_screen;
    m_.row = 1;
    m_.col = 1;
    m_.cells.cells.fill(Cell{' ', base});
    // Without background erase the blanks are in the terminal's own colours, not ours.
    if (!caps_.clear_screen.empty() && (caps_.erases_in_background || caps_.depth == ColourDepth::none))
        m_.known.set();
    else
        m_.known.reset();
    m_.valid = true;
}

void Encoder::reset_region()
{
    if (!caps_.scroll_region || (m_.region_top == 1 && m_.region_bottom == screen_rows))
        return;
    out_ += caps_.scroll_region(0, screen_rows - 1);
    m_.region_top = 1;
    m_.region_bottom = screen_rows;
    m_.row = m_.col = -1; // setting a region homes the cursor on some terminals, not on others
}

void Encoder::scroll(const ScrollPlan& plan, const VideoMemory& next)
{
    const int n = std::abs(plan.shift);
    // The rows scrolled in take the attribute in force: the one they will mostly need.
    const int fresh_row = plan.shift > 0 ? plan.bottom : plan.top;
    std::array<uint8_t, 256> count{};
    for (int c = 1; c <= screen_cols; ++c)
        ++count[next.at(c, fresh_row).attr];
    const auto common = static_cast<uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
    if (!fits_current_plain(Cell{' ', common}))
        set_attr(common, true);
    if (m_.region_top != plan.top || m_.region_bottom != plan.bottom) {
        out_ += caps_.scroll_region(plan.top - 1, plan.bottom - 1);
        m_.region_top = plan.top;
        m_.region_bottom = plan.bottom;
        m_.row = m_.col = -1;
    }
    const int at_row = plan.shift > 0 ? plan.bottom : plan.top;
    // Column 1: a line feed may come out as a new line on a terminal that adds the return.
    move_to(at_row, 1);
    const std::string& step = plan.shift > 0 ? caps_.scroll_forward : caps_.scroll_reverse;
    for (int k = 0; k < n; ++k)
        out_ += step;

    // The model follows: rows move within the region, the fresh ones are blank.
    const auto row_span = [&](int row) { return m_.cells.cells.begin() + index_of(1, row); };
    const Cell blank{' ', static_cast<uint8_t>(m_.attr)};
    if (plan.shift > 0) {
        for (int row = plan.top; row <= plan.bottom - n; ++row) {
            std::copy_n(row_span(row + n), screen_cols, row_span(row));
            for (int c = 1; c <= screen_cols; ++c)
                m_.known[index_of(c, row)] = m_.known[index_of(c, row + n)];
        }
        for (int row = plan.bottom - n + 1; row <= plan.bottom; ++row)
            for (int c = 1; c <= screen_cols; ++c) {
                m_.cells.at(c, row) = blank;
                m_.known[index_of(c, row)] = caps_.erases_in_background;
            }
    } else {
        for (int row = plan.bottom; row >= plan.top + n; --row) {
            std::copy_n(row_span(row - n), screen_cols, row_span(row));
            for (int c = 1; c <= screen_cols; ++c)
                m_.known[index_of(c, row)] = m_.known[index_of(c, row - n)];
        }
        for (int row = plan.top; row < plan.top + n; ++row)
            for (int c = 1; c <= screen_cols; ++c) {
                m_.cells.at(c, row) = blank;
                m_.known[index_of(c, row)] = caps_.erases_in_background;
            }
    }
}

// The rest of a row from `col` is blank in one background: one erase instead of blanks.
bool Encoder::clear_tail(int row, int col, const VideoMemory& next)
{
    if (!caps_.erases_in_background || caps_.clear_to_line_end.empty() || caps_.depth == ColourDepth::none)
        return false;
    const Cell& first = next.at(col, row);
    int last_change = 0;
    for (int c = col; c <= screen_cols; ++c) {
        const Cell& cell = next.at(c, row);
        if (!is_blank(cell.ch) || ((cell.attr ^ first.attr) & 0x70) != 0)
            return false;
        if (differs(index_of(c, row), next))
            last_change = c;
    }
    bool reversed = false;
    const size_t switch_cost = fits_current_plain(first) ? 0 : attr_bytes(first.attr, true, reversed).size();
    if (caps_.clear_to_line_end.size() + switch_cost >= static_cast<size_t>(last_change - col + 1))
        return false;
    move_to(row, col);
    if (!fits_current_plain(first))
        set_attr(first.attr, true);
    out_ += caps_.clear_to_line_end;
    for (int c = col; c <= screen_cols; ++c) {
        m_.cells.at(c, row) = Cell{' ', static_cast<uint8_t>(m_.attr)};
        m_.known[index_of(c, row)] = true;
    }
    return true;
}

void Encoder::row_changes(int row, const VideoMemory& next)
{
    for (int col = 1; col <= screen_cols; ++col) {
        if (!differs(index_of(col, row), next))
            continue;
        if (row == screen_rows && col == screen_cols && !caps_.last_cell_safe)
            return; // writing there would scroll the whole screen
        if (clear_tail(row, col, next))
            return;
        // Rewriting a few unchanged cells can be shorter than moving over them: up to three
        // bytes always are (moves that short are rare), more than twelve cells never.
        if (m_.row == row && m_.col > 0 && m_.col < col && col - m_.col <= 12) {
            size_t gap = 0;
            bool fits = true;
            for (int c = m_.col; c < col && fits; ++c) {
                fits = fits_current(next.at(c, row));
                gap += glyph_bytes()[next.at(c, row).ch].size();
            }
            if (fits && (gap <= 3 || gap <= move_bytes(row, col).size()))
                for (int c = m_.col; c < col; ++c)
                    put(c, row, next.at(c, row));
        }
        // Where writing the last column wraps at once, at a region's bottom it would scroll.
        if (col == screen_cols && !caps_.last_cell_safe && row == m_.region_bottom)
            reset_region();
        move_to(row, col);
        const Cell& cell = next.at(col, row);
        if (!fits_current(cell))
            set_attr(cell.attr);
        put(col, row, cell);
    }
}

void Encoder::draw_rows(const VideoMemory& next, int first, int last)
{
    for (int row = first; row <= last; ++row)
        row_changes(row, next);
}

void Encoder::place_cursor(const CursorState& cursor)
{
    const bool shown = cursor.visible && cursor.col >= 1 && cursor.col <= screen_cols && cursor.row >= 1 &&
                       cursor.row <= screen_rows;
    if (shown) {
        move_to(cursor.row, cursor.col);
        if (m_.cursor_visible != 1)
            out_ += caps_.cursor_visible;
        m_.cursor_visible = 1;
    } else {
        if (m_.cursor_visible != 0)
            out_ += caps_.cursor_invisible;
        m_.cursor_visible = 0;
    }
}

// A cell as it looks: blanks differ only by their background (not on a monochrome terminal,
// where the attribute decides reverse video).
uint16_t look_key(ColourDepth depth, const Cell& cell)
{
    if (depth != ColourDepth::none && is_blank(cell.ch))
        return static_cast<uint16_t>(' ' | (cell.attr & 0x70) << 8);
    return static_cast<uint16_t>(cell.ch | cell.attr << 8);
}

bool rows_look_alike(ColourDepth depth, const VideoMemory& a, int row_a, const VideoMemory& b, int row_b)
{
    for (int c = 1; c <= screen_cols; ++c)
        if (look_key(depth, a.at(c, row_a)) != look_key(depth, b.at(c, row_b)))
            return false;
    return true;
}

uint64_t row_hash(ColourDepth depth, const VideoMemory& v, int row)
{
    uint64_t h = 1469598103934665603ull;
    for (int c = 1; c <= screen_cols; ++c)
        h = (h ^ look_key(depth, v.at(c, row))) * 1099511628211ull;
    return h;
}

// For each shift, the longest run of rows that the shift would bring into place, kept when
// it saves redrawing at least one changed row.
std::vector<ScrollPlan> scroll_candidates(const TerminalCaps& caps, const TerminalModel& m, const VideoMemory& next)
{
    std::vector<ScrollPlan> plans;
    // Without a region a scroll would move the whole terminal, whatever its size.
    if (caps.scroll_forward.empty() || caps.scroll_reverse.empty() || !caps.scroll_region)
        return plans;
    std::array<uint64_t, screen_rows + 1> shown_hash{}, next_hash{};
    std::array<bool, screen_rows + 1> shown_known{}, row_changed{};
    for (int row = 1; row <= screen_rows; ++row) {
        shown_known[row] = true;
        for (int c = 1; c <= screen_cols; ++c)
            shown_known[row] = shown_known[row] && m.known[index_of(c, row)];
        shown_hash[row] = row_hash(caps.depth, m.cells, row);
        next_hash[row] = row_hash(caps.depth, next, row);
        row_changed[row] = !shown_known[row] || !rows_look_alike(caps.depth, next, row, m.cells, row);
    }
    struct Scored {
        ScrollPlan plan;
        int gain;
    };
    std::vector<Scored> scored;
    for (int shift = -(screen_rows - 1); shift <= screen_rows - 1; ++shift) {
        if (shift == 0)
            continue;
        Scored best{{}, 0};
        int run_start = 0, gain = 0;
        for (int row = 1; row <= screen_rows + 1; ++row) {
            const int from = row + shift;
            const bool match = row <= screen_rows && from >= 1 && from <= screen_rows && shown_known[from] &&
                               next_hash[row] == shown_hash[from] &&
                               rows_look_alike(caps.depth, next, row, m.cells, from);
            if (match) {
                if (run_start == 0)
                    run_start = row, gain = 0;
                gain += row_changed[row] ? 1 : 0;
                continue;
            }
            if (run_start != 0 && gain > best.gain) {
                const int run_end = row - 1;
                ScrollPlan p;
                p.shift = shift;
                p.top = shift > 0 ? run_start : run_start + shift;
                p.bottom = shift > 0 ? run_end + shift : run_end;
                best = {p, gain};
            }
            run_start = 0;
        }
        if (best.gain > 0)
            scored.push_back(best);
    }
    std::sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.gain > b.gain; });
    for (size_t i = 0; i < scored.size() && i < 3; ++i)
        plans.push_back(scored[i].plan);
    return plans;
}

} // namespace

std::string encode_frame(const TerminalCaps& caps, TerminalModel& model, const VideoMemory& next,
                         const CursorState& cursor)
{
    const auto finish = [&](Encoder& e) {
        e.draw_changes(next);
        e.place_cursor(cursor);
    };
    if (!model.valid) {
        Encoder e(caps, model);
        e.clear_all(next);
        finish(e);
        model = std::move(e.model());
        return std::move(e.out());
    }
    Encoder plain(caps, model);
    finish(plain);
    std::string best = std::move(plain.out());
    TerminalModel best_model = std::move(plain.model());
    for (const ScrollPlan& plan : scroll_candidates(caps, model, next)) {
        // Rows outside the region go before the scroll or after it, whichever needs fewer
        // attribute changes.
        for (const bool outside_first : {false, true}) {
            Encoder e(caps, model);
            if (outside_first) {
                e.draw_rows(next, 1, plan.top - 1);
                e.draw_rows(next, plan.bottom + 1, screen_rows);
            }
            e.scroll(plan, next);
            finish(e);
            if (e.out().size() < best.size()) {
                best = std::move(e.out());
                best_model = std::move(e.model());
            }
        }
    }
    model = std::move(best_model);
    return best;
}

std::string encode_release(const TerminalCaps& caps, TerminalModel& model, int terminal_rows)
{
    std::string out = caps.reset_attributes;
    if (caps.scroll_region && terminal_rows > 0)
        out += caps.scroll_region(0, terminal_rows - 1);
    out += caps.cursor_visible;
    model = TerminalModel{};
    return out;
}

TerminalCaps ansi_caps(ColourDepth depth)
{
    TerminalCaps c;
    c.depth = depth;
    const auto num = [](const char* fmt, int n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, fmt, n);
        return std::string(buf);
    };
    c.cursor_address = [](int row, int col) {
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    };
    c.row_address = [num](int row) { return num("\x1b[%dd", row + 1); };
    c.column_address = [num](int col) { return num("\x1b[%dG", col + 1); };
    c.column_forward = [num](int n) { return num("\x1b[%dC", n); };
    c.scroll_region = [](int top, int bottom) {
        return "\x1b[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
    };
    c.foreground = [num](int n) {
        return n < 8 ? num("\x1b[3%dm", n) : n < 16 ? num("\x1b[9%dm", n - 8) : num("\x1b[38;5;%dm", n);
    };
    c.background = [num](int n) {
        return n < 8 ? num("\x1b[4%dm", n) : n < 16 ? num("\x1b[10%dm", n - 8) : num("\x1b[48;5;%dm", n);
    };
    c.scroll_forward = "\n";
    c.scroll_reverse = "\x1bM";
    c.reset_attributes = "\x1b(B\x1b[m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.reverse = "\x1b[7m";
    c.reverse_off = "\x1b[27m";
    c.clear_screen = "\x1b[H\x1b[2J";
    c.clear_to_line_end = "\x1b[K";
    c.cursor_invisible = "\x1b[?25l";
    c.cursor_visible = "\x1b[?12l\x1b[?25h";
    c.erases_in_background = true;
    c.last_cell_safe = true;
    return c;
}

} // namespace octavo::terminal
