// The chapter menu's list: its look taken from the book header, and the chapter titles as
// pick-list entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "book/book.h"
#include "menus/pick_list.h"

namespace octavo {

// Room for every chapter's title as an entry: a length byte and 50 characters.
constexpr size_t chapter_entries_size = max_chapters * (chapter_title_capacity + 1);

// The menu's place, frame and colours from the header; no tagging.
void take_menu_settings(PickListSettings& settings, const BookHeader& header);
// Entry i - 1 of `entries` becomes chapter i's title.
void fill_chapter_entries(const Book& book, std::span<uint8_t> entries);

} // namespace octavo
