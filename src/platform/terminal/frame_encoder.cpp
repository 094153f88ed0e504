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
    if (depth != ColourDepth::none) { // every attribute erases plainly
        int most = 0;
        for (int attr = 1; attr < 256; ++attr)
            if (count[attr] > count[most])
                most = attr;
        return static_cast<uint8_t>(count[most] > 0 ? most : 0x07);
    }
    int best = -1;
    for (int attr = 0; attr < 256; ++attr)
        if (erases_plainly(depth, static_cast<uint8_t>(attr)) && (best < 0 || count[attr] > count[best]))
            best = attr;
    return static_cast<uint8_t>(best >= 0 && count[best] > 0 ? best : 0x07);
}

// What a row of an encoder's model holds, so that the ways of one frame share the floors of
// their rows: the row of the frame's model it came from (0-based), a blank row scrolled in
// (fresh_source + its attribute), or drawn by this way.
constexpr int16_t drawn_source = -1;
constexpr int16_t fresh_source = 1000;

struct FloorMemo {
    FloorMemo()
    {
        for (auto& row : old)
            row.fill(-1);
        fresh_attr.fill(drawn_source);
    }
    std::array<std::array<int32_t, screen_rows>, screen_rows> old; // [row][source row]
    std::array<int32_t, screen_rows> fresh{};
    std::array<int16_t, screen_rows> fresh_attr{};
};

// Below this limit ways are not weighed by the floor of their rows.
constexpr size_t floors_from_bytes = 4 * screen_cols;

class Encoder {
public:
    // `limit`: the encoding is given up once it needs more bytes than that.
    Encoder(const TerminalCaps& caps, CapCache& strings, const TerminalModel& model, std::string& out, size_t limit,
            FloorMemo& memo)
        : caps_(caps), strings_(strings), glyphs_(glyph_bytes()), m_(model), out_(out), limit_(limit), memo_(memo)
    {
        out_.clear();
        for (int row = 0; row < screen_rows; ++row)
            source_[static_cast<size_t>(row)] = static_cast<int16_t>(row);
    }

    void clear_all(const VideoMemory& next);
    void scroll(const ScrollPlan& plan, const VideoMemory& next);
    // `later`: the fewest bytes that what follows these rows will need.
    size_t draw_changes(const VideoMemory& next) { return draw_rows(next, 1, screen_rows); }
    size_t draw_rows(const VideoMemory& next, int first, int last, size_t later = 0);
    // The fewest bytes the rows need from what the terminal shows now.
    size_t rows_floor(const VideoMemory& next, int first, int last);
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
    size_t row_floor(int row, const VideoMemory& next, bool cursor_in_row);
    int32_t row_content_floor(int row, const VideoMemory& next) const;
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
    FloorMemo& memo_;
    std::array<int16_t, screen_rows> source_{};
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
    if (g.size == 1)
        out_.push_back(g.bytes[0]);
    else
        out_.append(g.bytes, g.size);
    m_.cells.at(col, row) = Cell{cell.ch, static_cast<uint8_t>(m_.attr)};
    m_.known[row - 1][static_cast<size_t>(col - 1)] = true;
    source_[static_cast<size_t>(row - 1)] = drawn_source;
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
    std::array<int16_t, screen_rows> moved = source_;
    for (int row = plan.top; row <= plan.bottom; ++row) {
        const int from = row + plan.shift;
        moved[static_cast<size_t>(row - 1)] = from >= plan.top && from <= plan.bottom
                                                  ? source_[static_cast<size_t>(from - 1)]
                                                  : static_cast<int16_t>(fresh_source + m_.attr);
    }
    source_ = moved;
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
    source_[static_cast<size_t>(row - 1)] = drawn_source;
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

// The fewest bytes any way of drawing the row needs from what the terminal shows now: the
// glyphs it must write, the blanks it must write or erase, and a move into the row.
size_t Encoder::row_floor(int row, const VideoMemory& next, bool cursor_in_row)
{
    const int16_t source = source_[static_cast<size_t>(row - 1)];
    int32_t* kept = nullptr;
    if (source >= fresh_source) {
        if (memo_.fresh_attr[static_cast<size_t>(row - 1)] == source)
            kept = &memo_.fresh[static_cast<size_t>(row - 1)];
    } else if (source >= 0) {
        kept = &memo_.old[static_cast<size_t>(row - 1)][static_cast<size_t>(source)];
    }
    int32_t content = kept != nullptr ? *kept : -1;
    if (content < 0) {
        content = row_content_floor(row, next);
        if (kept != nullptr) {
            *kept = content;
        } else if (source >= fresh_source) {
            memo_.fresh_attr[static_cast<size_t>(row - 1)] = source;
            memo_.fresh[static_cast<size_t>(row - 1)] = content;
        }
    }
    const int first_change = content & 0xFF;
    size_t bytes = static_cast<size_t>(content >> 8);
    if (first_change == 0)
        return 0;
    if (!cursor_in_row) {
        size_t enter = strings_.cursor_address(row - 1, first_change - 1).size();
        if (caps_.row_address)
            enter = std::min(enter, strings_.row_address(row - 1).size());
        if (first_change == 1) {
            if (caps_.row_address)
                enter = std::min(enter, caps_.carriage_return.size() + strings_.row_address(row - 1).size());
            if (caps_.scroll_forward == "\n")
                enter = std::min(enter, caps_.carriage_return.size() + 1);
            if (row == 1 && !caps_.cursor_home.empty())
                enter = std::min(enter, caps_.cursor_home.size());
        }
        if (!caps_.cursor_up.empty())
            enter = std::min(enter, caps_.cursor_up.size());
        bytes += enter;
    }
    return bytes;
}

// The row's floor without the move into it, and its first changed column (0: none), as
// floor << 8 | column.
int32_t Encoder::row_content_floor(int row, const VideoMemory& next) const
{
    if (row_shown(row, next))
        return 0;
    const int last_col = row == screen_rows && !caps_.last_cell_safe ? screen_cols - 1 : screen_cols;
    int last_filled = 0;
    for (int c = last_col; c >= 1 && last_filled == 0; --c)
        if (!is_blank(next.at(c, row).ch))
            last_filled = c;
    // Unchanged cells between changed ones are written again or moved over, except in a
    // blank tail that one erase may take whole.
    const bool erasable = caps_.erases_in_background && !caps_.clear_to_line_end.empty() && caps_.depth != ColourDepth::none;
    const size_t skip = strings_.shortest_move_along_row();
    size_t bytes = 0, tail_blanks = 0, unchanged_run = 0;
    int first_change = 0;
    for (int c = 1; c <= last_col; ++c) {
        const Cell& cell = next.at(c, row);
        if (!differs(c, row, cell)) {
            if (first_change != 0)
                unchanged_run += glyphs_[cell.ch].size;
            continue;
        }
        if (first_change == 0)
            first_change = c;
        if (!(erasable && tail_blanks > 0))
            bytes += std::min(unchanged_run, skip);
        unchanged_run = 0;
        if (c > last_filled)
            ++tail_blanks;
        else
            bytes += glyphs_[cell.ch].size;
    }
    if (first_change == 0)
        return 0;
    bytes += erasable ? std::min(tail_blanks, caps_.clear_to_line_end.size()) : tail_blanks;
    return static_cast<int32_t>(bytes << 8) | first_change;
}

size_t Encoder::rows_floor(const VideoMemory& next, int first, int last)
{
    if (limit_ == SIZE_MAX || limit_ < floors_from_bytes)
        return 0;
    size_t bytes = 0;
    for (int row = first; row <= last; ++row)
        bytes += row_floor(row, next, row == m_.row);
    return bytes;
}

// Row by row, given up where the bytes so far and the floor of the rows still to come pass
// the limit. Returns the floor of the rows at the start.
size_t Encoder::draw_rows(const VideoMemory& next, int first, int last, size_t later)
{
    if (first > last)
        return 0;
    std::array<size_t, screen_rows + 2> floor_from{};
    // Under a limit of a few rows' bytes the way is soon over it anyway.
    if (limit_ != SIZE_MAX && limit_ >= floors_from_bytes)
        for (int row = last; row >= first; --row)
            floor_from[row] = floor_from[row + 1] + row_floor(row, next, row == m_.row);
    for (int row = first; row <= last; ++row) {
        if (over_limit() || out_.size() + floor_from[row] + later > limit_) {
            out_.resize(limit_ + 1); // marks the way as beaten
            break;
        }
        row_changes(row, next);
    }
    return floor_from[first];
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
        FloorMemo unused;
        Encoder e(caps, strings, model, best, SIZE_MAX, unused);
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
    FloorMemo memo;
    // The floor of each plan's region after its scroll, from the way that sends it first.
    std::array<size_t, 3> region_floor{};
    for (size_t w = 0; w < count; ++w) {
        const Way& way = ways[w];
        // An earlier way wins a tie, a later one must be shorter.
        size_t limit = SIZE_MAX;
        if (best_order >= 0 && way.order > best_order && best.empty())
            continue; // nothing is shorter than no bytes
        if (best_order >= 0)
            limit = way.order < best_order ? best.size() : best.size() - 1;
        Encoder e(caps, strings, model, trial, limit, memo);
        if (way.plan != nullptr) {
            const ScrollPlan& plan = *way.plan;
            const size_t k = static_cast<size_t>((way.order - 1) / 2);
            if (way.outside_first) {
                const size_t steps = static_cast<size_t>(std::abs(plan.shift)) *
                                     (plan.shift > 0 ? caps.scroll_forward : caps.scroll_reverse).size();
                const size_t below = e.rows_floor(next, plan.bottom + 1, screen_rows);
                e.draw_rows(next, 1, plan.top - 1, below + steps + region_floor[k]);
                e.draw_rows(next, plan.bottom + 1, screen_rows, steps + region_floor[k]);
                if (!e.over_limit())
                    e.scroll(plan, next);
                if (!e.over_limit())
                    e.draw_changes(next);
            } else {
                e.scroll(plan, next);
                region_floor[k] = e.rows_floor(next, plan.top, plan.bottom);
                if (!e.over_limit())
                    e.draw_changes(next);
            }
        } else {
            e.draw_changes(next);
        }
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
    if (col_offset > 0 || row_offset > 0)
        c.cursor_home.clear(); // the terminal's corner, not the screen's
    return c;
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
