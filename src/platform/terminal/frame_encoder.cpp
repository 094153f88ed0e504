// The frame encoder: a model of what the terminal shows, and the cheapest bytes to change it.
#include "platform/terminal/frame_encoder.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/frame_cells.h"
#include "platform/terminal/frame_pen.h"
#include "platform/terminal/scroll_plans.h"
#include "format/cp437.h"

namespace octavo::terminal {

namespace {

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
    void move_to(int row, int col);
    // plain_pen: no reverse video, because an erase follows (it would erase in the
    // pen's background, which reverse video makes ambiguous).
    void set_attr(uint8_t attr, bool plain_pen = false);
    void put(int col, int row, const Cell& cell);
    void row_changes(int row, const VideoMemory& next);
    bool clear_tail(int row, int col, const VideoMemory& next);

    const TerminalCaps& caps_;
    TerminalModel m_;
    std::string out_;
};

void Encoder::move_to(int row, int col)
{
    if (m_.row == row && m_.col == col)
        return;
    out_ += cursor_move(caps_, m_, row, col);
    m_.row = row;
    m_.col = col;
}

void Encoder::set_attr(uint8_t attr, bool plain_pen)
{
    const PenSwitch change = pen_switch(caps_, m_, attr, plain_pen);
    out_ += change.bytes;
    m_.attr = attr;
    m_.pen_reversed = change.reversed;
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
    const uint8_t base = most_common_erasable(caps_.depth, count);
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
    std::array<int, 256> count{};
    for (int c = 1; c <= screen_cols; ++c)
        ++count[next.at(c, fresh_row).attr];
    const uint8_t common = most_common_erasable(caps_.depth, count);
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
        if (differs(index_of(c, row), next))
            last_change = c;
    }
    const size_t switch_cost = fits_current_plain(first) ? 0 : pen_switch(caps_, m_, first.attr, true).bytes.size();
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
            if (fits && (gap <= 3 || gap <= cursor_move(caps_, m_, row, col).size()))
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

TerminalCaps caps_at_origin(const TerminalCaps& caps, int col_offset, int row_offset, bool wider)
{
    TerminalCaps c = caps;
    const auto at = caps.cursor_address;
    c.cursor_address = [=](int row, int col) { return at(row + row_offset, col + col_offset); };
    if (const auto row_address = caps.row_address)
        c.row_address = [=](int row) { return row_address(row + row_offset); };
    if (const auto column_address = caps.column_address)
        c.column_address = [=](int col) { return column_address(col + col_offset); };
    if (col_offset > 0)
        c.carriage_return = caps.column_address ? caps.column_address(col_offset)
                                                : caps.carriage_return + caps.column_forward(col_offset);
    if (const auto region = caps.scroll_region; region && !wider)
        c.scroll_region = [=](int top, int bottom) { return region(top + row_offset, bottom + row_offset); };
    if (wider) {
        c.scroll_region = {};
        c.clear_to_line_end.clear();
        c.last_cell_safe = true;
    }
    c.clear_screen.clear();
    return c;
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

} // namespace octavo::terminal
