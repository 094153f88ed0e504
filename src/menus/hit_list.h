// The list of a book-wide search: one entry per line that holds the text, the chapter's
// title and the line, cut to fit the screen.
#pragma once

#include <cstddef>
#include <span>

#include "book/book.h"
#include "book/book_search.h"
#include "menus/pick_list.h"

namespace octavo {

// The characters of one entry: as wide as a framed list on the screen can show.
constexpr int hit_entry_capacity = 72;
constexpr size_t hit_entry_size = hit_entry_capacity + 1;

// The list in the look of `base` (the menu's colours), across the screen, no tagging.
PickListSettings hit_list_settings(const PickListSettings& base);

// Entry i - 1 of `entries` (room for hits.count() entries) becomes hit i: the title in a
// column as wide as the longest one (at most 24), then the line from its first non-blank,
// moved on where needed so that the match stays in view.
void fill_hit_entries(const Book& book, const BookHits& hits, std::span<uint8_t> entries);

} // namespace octavo
