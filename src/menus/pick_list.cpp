// The pick list: a framed column of entries with a bar, scroll marks and jump letters.
#include "menus/pick_list.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "format/list_box.h"
#include "screen/screen.h"
#include "base/text.h"

namespace octavo {

// Runs one framed list from the first drawing to the key that ends it, in a PickList object that
// lives for a single call. The constructor measures the entries and fixes the box; run() then
// brings choice and top into range, draws, and loops over keys. Exit keys are tried first, then
// tagging, then Esc, and what remains goes to act(), which moves the bar. Entries count from 1,
// and each move must leave the bar between top_ and top_ + rows_ - 1.
static_assert(list_screen_columns == screen_cols && list_screen_rows == screen_rows,
              "the lists' boxes are placed on the screen they are drawn on");

PickListSettings PickListSettings::defaults(bool colour_display)
{
    PickListSettings s;
    // Only the colours that differ are changed; on a monochrome display the bar shares the black
    // background and stands out by its brighter text and its markers.
    if (!colour_display) {
        s.frame_fg = 15;
        s.frame_bg = 0;
        s.item_bg = 0;
        s.bar_bg = 0;
    }
    return s;
}

namespace {

constexpr size_t shown_length = 80;   // an entry is cut to this for display
constexpr uint8_t up_mark = 24;       // the arrows of the PC character set
constexpr uint8_t down_mark = 25;

bool contains(const std::vector<int>& keys, int k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); }

// One call of the list: its geometry, bar, first visible entry and tags.
class PickList {
public:
    PickList(Screen& screen, const PickListSettings& s, std::span<const uint8_t> items, int item_size, int count)
        : screen_(screen), s_(s), items_(items), item_size_(item_size), count_(count),
          tagged_(static_cast<size_t>(count) + 1, false)
    {
        size_t longest = 0;
        for (int i = 1; i <= count_; ++i)
            longest = std::max(longest, text(i).size());
        // A box that would stand partly off the screen (a book's menu column, say) moves in.
        const ListBox box = list_box(s_.place, static_cast<int>(longest), count_);
        width_ = box.width;
        rows_ = box.rows;
        x1_ = box.left, x2_ = box.right;
        y1_ = box.top, y2_ = box.bottom;
        // Decides more than the arrows: a list that fits wraps at its ends and pages straight to
        // first or last, while a scrolling one does neither.
        scrolling_ = rows_ < count_;
    }

    PickListResult run(int choice, int top)
    {
        // Callers pass the bar on a visible entry; anything else is brought into range.
        choice_ = std::clamp(choice, 1, count_);
        // The lowest top still shows the bar on the last row, the highest leaves no empty rows.
        // With 30 entries, 10 rows, choice 25 and top 1, the bounds are 16 and 21, so top becomes
        // 16. This needs rows_ to be no larger than count_.
        top_ = std::clamp(top, std::max(1, choice_ - rows_ + 1), std::min(choice_, count_ - rows_ + 1));

        screen_.draw_frame(x1_, y1_, x2_, y2_, s_.frame_fg, s_.frame_bg, s_.frame_style);
        screen_.clear_area(x1_ + 1, y1_ + 1, x2_ - 1, y2_ - 1, s_.item_fg, s_.item_bg);
        full_redraw();

        for (;;) {
            const int k = screen_.get_key();
            // Compared with the raw key, before any upper-casing, so a letter among the exit keys
            // matches only in the case given.
            if (contains(s_.exit_keys, k)) {
                if (k == key::mouse_left)
                    move_bar_to_click();
                return {choice_, top_, k};
            }
            if (k == 0)
                continue;
            if (s_.tagging && contains(s_.tag_keys, k)) {
                tagged_[static_cast<size_t>(choice_)] = !tagged_[static_cast<size_t>(choice_)];
                draw_entry(choice_, true);
                continue;
            }
            // Only codes 0 to 127 are characters to upper-case; the others pass unchanged, so that
            // small letters jump like capitals.
            const int key_code = k >= 0 && k < 128 ? upper_char(static_cast<char>(k)) : k;
            if ((key_code == key::esc || key_code == key::mouse_right) && s_.esc_ends)
                return {choice_, top_, k};
            act(key_code);
        }
    }

private:
    std::string_view text(int i) const
    {
        // Each entry takes its length byte plus item_size_ characters: with size 50, entry 3
        // starts at byte 102.
        const size_t at = static_cast<size_t>(item_size_ + 1) * static_cast<size_t>(i - 1);
        if (at >= items_.size())
            return {};
        // The check above keeps this subtraction from going below zero. The stored length is then
        // held to the entry, to the bytes left in the block and to the display limit, so a wrong
        // length byte cannot lead past the items.
        const size_t room = std::min<size_t>(static_cast<size_t>(item_size_), items_.size() - at - 1);
        const size_t len = std::min<size_t>({items_[at], room, shown_length});
        return {reinterpret_cast<const char*>(items_.data() + at + 1), len};
    }

    void draw_entry(int i, bool under_bar)
    {
        const int row = y1_ + 1 + i - top_;
        // An entry scrolled out of view falls on or beyond the frame and is dropped, so callers
        // may ask for any entry.
        if (row <= y1_ || row >= y2_)
            return;
        // Four cells go around the text: left marker, tag mark and a blank before it, right marker
        // after it.
        std::string line(static_cast<size_t>(width_) + 4, ' ');
        const std::string_view t = text(i);
        std::copy_n(t.begin(), std::min<size_t>(t.size(), static_cast<size_t>(width_)), line.begin() + 3);
        if (tagged_[static_cast<size_t>(i)])
            line[1] = static_cast<char>(s_.tag_mark);
        if (under_bar) {
            line[0] = static_cast<char>(s_.left_marker);
            line.back() = static_cast<char>(s_.right_marker);
            screen_.write_at(x1_ + 1, row, s_.bar_fg, s_.bar_bg, line);
            return;
        }
        screen_.write_at(x1_ + 1, row, s_.item_fg, s_.item_bg, line);
        const int p = first_capital_position(t);
        // The text begins at x1_ + 4 and p counts from 1, hence the 3. A capital beyond the shown
        // width is left out, as it would overwrite the frame.
        if (p != 0 && p <= width_)
            screen_.write_at(x1_ + 3 + p, row, s_.hotkey_fg, s_.item_bg, t.substr(static_cast<size_t>(p) - 1, 1));
    }

    void draw_mark(int row, bool shown, uint8_t mark)
    {
        if (shown)
            screen_.write_at(x2_, row, s_.frame_fg, s_.frame_bg, std::string(1, static_cast<char>(mark)));
        else
            screen_.draw_vertical_line(x2_, row, row, s_.frame_fg, s_.frame_bg, s_.frame_style);
    }

    void full_redraw()
    {
        for (int i = top_; i <= top_ + rows_ - 1; ++i)
            draw_entry(i, false);
        draw_entry(choice_, true);
        if (!scrolling_)
            return;
        draw_mark(y1_ + 1, top_ > 1, up_mark);
        draw_mark(y2_ - 1, top_ + rows_ - 1 < count_, down_mark);
    }

    // A press on an entry's row inside the frame chooses that entry; anywhere else the
    // entry under the bar stays the choice.
    void move_bar_to_click()
    {
        const auto at = screen_.last_click();
        if (!at || at->col <= x1_ || at->col >= x2_ || at->row <= y1_ || at->row >= y2_)
            return;
        // Reverses the row formula of draw_entry: with top_ 5, a click on the first row inside the
        // frame gives entry 5.
        const int i = top_ + at->row - y1_ - 1;
        if (i <= count_ && i != choice_)
            move_bar(i);
    }

    void move_bar(int i)
    {
        draw_entry(choice_, false);
        choice_ = i;
        draw_entry(choice_, true);
    }

    void act(int k)
    {
        switch (k) {
        case key::down:
        case key::mouse_down:
            // Takes the bar off while top_ still matches the screen; a scroll below repaints all
            // rows anyway.
            draw_entry(choice_, false);
            if (choice_ < count_)
                ++choice_;
            else if (!scrolling_ && k == key::down)
                choice_ = 1; // the mouse never wraps
            // Wrapping to entry 1 happens only when everything fits, so it never gets here as a
            // scroll.
            if (choice_ > top_ + rows_ - 1) {
                ++top_;
                full_redraw();
            } else {
                draw_entry(choice_, true);
            }
            break;
        case key::up:
        case key::mouse_up:
            draw_entry(choice_, false);
            if (choice_ > 1)
                --choice_;
            else if (!scrolling_ && k == key::up)
                choice_ = count_;
            if (choice_ < top_) {
                --top_;
                full_redraw();
            } else {
                draw_entry(choice_, true);
            }
            break;
        case key::home:
            if (choice_ != 1) {
                choice_ = 1;
                top_ = 1;
                full_redraw();
            }
            break;
        case key::end:
            if (choice_ != count_) {
                choice_ = count_;
                top_ = count_ - rows_ + 1;
                full_redraw();
            }
            break;
        case key::pg_up:
            if (!scrolling_) {
                if (choice_ > 1)
                    move_bar(1);
            } else {
                if (choice_ > rows_) {
                    choice_ -= rows_;
                    // The bar keeps its row where a full page is available: 25 with top 20 becomes
                    // 15 with top 10 for 10 rows. Nearer the start, top stops at 1 and the bar is
                    // still in view.
                    top_ = top_ > rows_ ? top_ - rows_ : 1;
                } else {
                    choice_ = 1;
                    top_ = 1;
                }
                full_redraw();
            }
            break;
        case key::pg_down:
            if (!scrolling_) {
                if (choice_ < count_)
                    move_bar(count_);
            } else {
                if (choice_ + rows_ <= count_) {
                    choice_ += rows_;
                    // Stops the view at the last full page. With 30 entries, 10 rows, choice 15
                    // and top 12, a plain step would give top 22; 12 + 19 exceeds 30, so top
                    // becomes 21 and the bar stands on 25.
                    top_ = top_ + 2 * rows_ - 1 > count_ ? count_ - rows_ + 1 : top_ + rows_;
                } else {
                    choice_ = count_;
                    top_ = count_ - rows_ + 1;
                }
                full_redraw();
            }
            break;
        default:
            if (k >= 'A' && k <= 'Z')
                jump_to(static_cast<char>(k));
            break;
        }
    }

    char jump_letter(int i) const { return first_capital(text(i)); }

    // The search starts after the bar, wraps to the first entry and never tests the bar's own.
    void jump_to(char letter)
    {
        int i = choice_;
        do {
            i = i == count_ ? 1 : i + 1;
            // Back at the bar, no other entry has the letter, and nothing changes.
            if (i == choice_)
                return;
        } while (jump_letter(i) != letter);

        if (i >= top_ && i <= top_ + rows_ - 1) {
            move_bar(i);
            return;
        }
        choice_ = i;
        // An entry found out of view goes to the top row unless that would leave empty rows: entry
        // 25 of 30 with 10 rows gives top 21.
        top_ = i + rows_ - 1 <= count_ ? i : count_ - rows_ + 1;
        full_redraw();
    }

    Screen& screen_;
    // Held by reference, like the view of the items, so both must outlast the call to run().
    const PickListSettings& s_;
    std::span<const uint8_t> items_;
    int item_size_;
    int count_;
    // One element more than there are entries, so that entry numbers index it directly and element
    // 0 stays unused.
    std::vector<bool> tagged_;
    int width_ = 0, rows_ = 0;
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    bool scrolling_ = false;
    int choice_ = 1, top_ = 1;
};

} // namespace

PickListResult pick_list(Screen& screen, const PickListSettings& settings, std::span<const uint8_t> items,
                         int item_size, int count, int choice, int top)
{
    // The clamping in run() needs at least one entry, and a caller that loops until Esc ends
    // properly on an empty list.
    if (count < 1)
        return {choice, top, key::esc}; // nothing to choose from: as if left at once
    return PickList(screen, settings, items, item_size, count).run(choice, top);
}

} // namespace octavo
