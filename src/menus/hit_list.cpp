// The book-wide search's list entries and look.
#include "menus/hit_list.h"

#include <algorithm>
#include <string>


namespace octavo {

namespace {

// Builds the pick-list entries for search hits, each a title column followed by a piece of the
// matching line. The title column is measured over all hits first, since its width decides the
// room left for the text.
constexpr size_t widest_title = 24;
constexpr size_t title_gap = 2;
constexpr size_t context_before = 12;  // characters kept before a match that had to move into view
constexpr std::string_view cut_mark = "..";

// The line from its first non-blank, starting later where the match would not fit `room`.
std::string excerpt(std::string_view line, size_t match, size_t length, size_t room)
{
    // A line of blanks alone gives npos here, and the minimum then falls back to the match.
    const size_t first = std::min(line.find_first_not_of(' '), match);
    std::string_view rest = line.substr(first);
    size_t at = match - first;
    if (at + length > room && at > context_before) {
        // With room 46 and a 5-character match at 60, 48 characters go and the match lands at 14,
        // after the mark and 12 characters of context.
        const size_t skip = std::min(at - context_before, rest.size());
        rest = rest.substr(skip);
        std::string out(cut_mark);
        out += rest;
        return out.substr(0, room);
    }
    return std::string(rest.substr(0, room));
}

} // namespace

PickListSettings hit_list_settings(const PickListSettings& base)
{
    PickListSettings s = base;
    s.place.column = 0;
    s.place.top_row = 3;
    s.place.visible_rows = 18;
    s.place.display_width = hit_entry_capacity;
    s.tagging = false;
    return s;
}

void fill_hit_entries(const Book& book, const BookHits& hits, std::span<uint8_t> entries)
{
    size_t title_width = 0;
    for (size_t i = 0; i < hits.count(); ++i)
        title_width = std::max(title_width, book.record_of_chapter(hits.at(i).chapter).title.size());
    title_width = std::min(title_width, widest_title);
    // Titles at the widest leave 72 - 24 - 2 = 46 characters; shorter titles leave more.
    const size_t room = hit_entry_capacity - title_width - title_gap;

    for (size_t i = 0; i < hits.count(); ++i) {
        const BookHit hit = hits.at(i);
        std::string text = book.record_of_chapter(hit.chapter).title.substr(0, title_width);
        text.resize(title_width + title_gap, ' ');
        // Hit columns count from 1 and string positions from 0; a column of 0 is taken as the
        // line's start.
        const size_t match = hit.column > 0 ? hit.column - 1u : 0u;
        text += excerpt(hits.shown_text(i), match, hit.length, room);
        text.resize(std::min<size_t>(text.size(), hit_entry_capacity));
        uint8_t* entry = entries.data() + i * hit_entry_size;
        entry[0] = static_cast<uint8_t>(text.size());
        std::copy(text.begin(), text.end(), entry + 1);
    }
}

} // namespace octavo
