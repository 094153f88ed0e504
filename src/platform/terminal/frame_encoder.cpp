// The frame encoder: a model of what the terminal shows, and the cheapest bytes to change it.
#include "platform/terminal/frame_encoder.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/terminal/cap_cache.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/frame_cells.h"
#include "platform/terminal/frame_pen.h"
#include "platform/terminal/scroll_plans.h"
#include "format/cp437.h"

namespace octavo::terminal {

namespace {

// The UTF-8 bytes of each CP437 glyph, at most three.
struct Glyph {
    uint8_t size;
    char bytes[3];
};

const std::array<Glyph, 256>& glyph_bytes()
{
    static const std::array<Glyph, 256> table = [] {
        std::array<Glyph, 256> t{};
        for (int b = 0; b < 256; ++b) {
            char32_t c = cp437_to_unicode(static_cast<uint8_t>(b));
            // Never a control code on the wire.
            if (c < 0x20 || c == 0x7F)
                c = U' ';
            const std::string s = utf8_encode(c);
            Glyph& g = t[static_cast<size_t>(b)];
            g.size = static_cast<uint8_t>(s.size());
            std::copy(s.begin(), s.end(), g.bytes);
        }
        return t;
    }();
    return table;
}

// The attribute most of the counted cells have, among those an erase can take; light grey
// on black where none can (a monochrome screen all in reverse video).
uint8_t most_common_erasable(ColourDepth depth, const std::array<int, 256>& count)
{
    int best = -1;
    for (int attr = 0; attr < 256; ++attr)
        if (erases_plainly(depth, static_cast<uint8_t>(attr)) && (best < 0 || count[attr] > count[best]))
            best = attr;
    return static_cast<uint8_t>(best >= 0 && count[best] > 0 ? best : 0x07);
}

class Encoder {
public:
    // `limit`: the encoding is given up once it needs more bytes than that.
    Encoder(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, std::string& out, size_t limit)
        : caps_(caps), strings_(strings), glyphs_(glyph_bytes()), m_(model), out_(out), limit_(limit)
    {
        out_.clear();
    }

    void clear_all(const VideoMemory& next);
    void scroll(const ScrollPlan& plan, const VideoMemory& next);
    void draw_changes(const VideoMemory& next) { draw_rows(next, 1, screen_rows); }
    void draw_rows(const VideoMemory& next, int first, int last);
    void place_cursor(const CursorState& cursor);
    void reset_region();

    // Whether the bytes went past the limit: the encoding is unfinished.
    bool over_limit() const { return out_.size() > limit_; }
    TerminalModel& model() { return m_; }

private:
    bool differs(int col, int row, const Cell& cell) const
    {
        return !m_.known[row - 1][col - 1] || !same_look(m_.cells.at(col, row), cell);
    }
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
    bool row_shown(int row, const VideoMemory& next) const;
    void move_to(int row, int col);
    // plain_pen: no reverse video, because an erase follows (it would erase in the
    // pen's background, which reverse video makes ambiguous).
    void set_attr(uint8_t attr, bool plain_pen = false);
    void put(int col, int row, const Cell& cell);
    void row_changes(int row, const VideoMemory& next);
    bool clear_tail(int row, int col, const VideoMemory& next);

    const TerminalCaps& caps_;
    CapCache& strings_;
    const std::array<Glyph, 256>& glyphs_;
    TerminalModel m_;
    std::string& out_;
    size_t limit_;
};

void Encoder::move_to(int row, int col)
{
    if (m_.row == row && m_.col == col)
        return;
    append_cursor_move(caps_, strings_, m_, row, col, out_);
    m_.row = row;
    m_.col = col;
}

void Encoder::set_attr(uint8_t attr, bool plain_pen)
{
    const PenSwitch change = pen_switch(caps_, strings_, m_, attr, plain_pen);
    out_.append(change.bytes);
    m_.attr = attr;
    m_.pen_reversed = change.reversed;
}

void Encoder::put(int col, int row, const Cell& cell)
{
    const Glyph& g = glyphs_[cell.ch];
    out_.append(g.bytes, g.size);
    m_.cells.at(col, row) = Cell{cell.ch, static_cast<uint8_t>(m_.attr)};
    m_.known[row - 1].set(static_cast<size_t>(col - 1));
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
    const uint8_t base = most_common_erasable(caps_.depth, count);
    set_attr(base, true);
    out_ += caps_.clear_screen;
    m_.row = 1;
    m_.col = 1;
    m_.cells.cells.fill(Cell{' ', base});
    // Without background erase the blanks are in the terminal's own colours, not ours.
    const bool known = !caps_.clear_screen.empty() && (caps_.erases_in_background || caps_.depth == ColourDepth::none);
    for (auto& row : m_.known)
        known ? row.set() : row.reset();
    m_.valid = true;
}

void Encoder::reset_region()
{
    if (!caps_.scroll_region || (m_.region_top == 1 && m_.region_bottom == screen_rows))
        return;
    out_.append(strings_.scroll_region(0, screen_rows - 1));
    m_.region_top = 1;
    m_.region_bottom = screen_rows;
    m_.row = m_.col = -1; // setting a region homes the cursor on some terminals, not on others
}

void Encoder::scroll(const ScrollPlan& plan, const VideoMemory& next)
{
    const int n = std::abs(plan.shift);
    // The rows scrolled in take the attribute in force: the one they will mostly need.
    const int fresh_row = plan.shift > 0 ? plan.bottom : plan.top;
    std::array<int, 256> count{};
    for (int c = 1; c <= screen_cols; ++c)
        ++count[next.at(c, fresh_row).attr];
    const uint8_t common = most_common_erasable(caps_.depth, count);
    if (!fits_current_plain(Cell{' ', common}))
        set_attr(common, true);
    if (m_.region_top != plan.top || m_.region_bottom != plan.bottom) {
        out_.append(strings_.scroll_region(plan.top - 1, plan.bottom - 1));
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
    follow_scroll(m_, plan, caps_.erases_in_background);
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
        if (differs(c, row, cell))
            last_change = c;
    }
    const size_t switch_cost = fits_current_plain(first) ? 0 : pen_switch(caps_, strings_, m_, first.attr, true).bytes.size();
    if (caps_.clear_to_line_end.size() + switch_cost >= static_cast<size_t>(last_change - col + 1))
        return false;
    move_to(row, col);
    if (!fits_current_plain(first))
        set_attr(first.attr, true);
    out_ += caps_.clear_to_line_end;
    for (int c = col; c <= screen_cols; ++c)
        m_.cells.at(c, row) = Cell{' ', static_cast<uint8_t>(m_.attr)};
    m_.known[row - 1] |= ~std::bitset<screen_cols>() << static_cast<size_t>(col - 1);
    return true;
}

// Whether the terminal already shows the row as it should be: the common case, tried first
// as a comparison of memory.
bool Encoder::row_shown(int row, const VideoMemory& next) const
{
    if (!m_.known[row - 1].all())
        return false;
    const Cell* shown = &m_.cells.at(1, row);
    const Cell* wanted = &next.at(1, row);
    if (std::memcmp(shown, wanted, screen_cols * sizeof(Cell)) == 0)
        return true;
    for (int c = 0; c < screen_cols; ++c)
        if (!same_look(shown[c], wanted[c]))
            return false;
    return true;
}

void Encoder::row_changes(int row, const VideoMemory& next)
{
    if (row_shown(row, next))
        return;
    for (int col = 1; col <= screen_cols; ++col) {
        if (!differs(col, row, next.at(col, row)))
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
                gap += glyphs_[next.at(c, row).ch].size;
            }
            if (fits && (gap <= 3 || gap <= cursor_move_size(caps_, strings_, m_, row, col)))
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
    for (int row = first; row <= last && !over_limit(); ++row)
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

// The ways a frame can be sent, in the order that breaks ties between equal lengths: plainly,
// then each scroll with the rows outside its region after it, then before it.
struct Way {
    int order;             // 0: plainly; 2k+1, 2k+2: plan k, outside rows after or before
    const ScrollPlan* plan;
    bool outside_first;
};

} // namespace

std::string encode_frame(const TerminalCaps& caps, TerminalModel& model, const VideoMemory& next,
                         const CursorState& cursor)
{
    CapCache& strings = caps.strings.of(caps);
    std::string best;
    if (!model.valid) {
        Encoder e(caps, strings, model, best, SIZE_MAX);
        e.clear_all(next);
        e.draw_changes(next);
        e.place_cursor(cursor);
        model = std::move(e.model());
        return best;
    }
    const std::vector<ScrollPlan> plans = scroll_candidates(caps, model, next);
    std::array<Way, 7> ways{};
    size_t count = 0;
    // A scroll that brings several changed rows into place is tried first: its few bytes
    // bound every other way, which is given up as soon as it needs more.
    const bool scroll_first = !plans.empty() && plans.front().gain >= 2;
    if (!scroll_first)
        ways[count++] = Way{0, nullptr, false};
    for (size_t k = 0; k < plans.size(); ++k)
        for (const bool outside_first : {false, true})
            ways[count++] = Way{static_cast<int>(1 + 2 * k + (outside_first ? 1 : 0)), &plans[k], outside_first};
    if (scroll_first)
        ways[count++] = Way{0, nullptr, false};

    std::string trial;
    TerminalModel best_model;
    int best_order = -1;
    for (size_t w = 0; w < count; ++w) {
        const Way& way = ways[w];
        // An earlier way wins a tie, a later one must be shorter.
        size_t limit = SIZE_MAX;
        if (best_order >= 0 && way.order > best_order && best.empty())
            continue; // nothing is shorter than no bytes
        if (best_order >= 0)
            limit = way.order < best_order ? best.size() : best.size() - 1;
        Encoder e(caps, strings, model, trial, limit);
        if (way.plan != nullptr) {
            if (way.outside_first) {
                e.draw_rows(next, 1, way.plan->top - 1);
                e.draw_rows(next, way.plan->bottom + 1, screen_rows);
            }
            if (!e.over_limit())
                e.scroll(*way.plan, next);
        }
        if (!e.over_limit())
            e.draw_changes(next);
        if (!e.over_limit())
            e.place_cursor(cursor);
        if (e.over_limit())
            continue;
        std::swap(best, trial);
        best_model = std::move(e.model());
        best_order = way.order;
    }
    model = std::move(best_model);
    return best;
}

std::string encode_release(const TerminalCaps& caps, TerminalModel& model, int terminal_rows)
{
    std::string out = caps.reset_attributes;
    if (caps.scroll_region && terminal_rows > 0)
        out.append(caps.strings.of(caps).scroll_region(0, terminal_rows - 1));
    out += caps.cursor_visible;
    model = TerminalModel{};
    return out;
}

} // namespace octavo::terminal
