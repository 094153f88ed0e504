// Finding a text in every text chapter of the open book, on its lines as the screen shows
// them (markup removed), a to z matching either case. Program chapters are skipped, never run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/heap.h"
#include "book/book.h"
#include "book/line_table.h"
#include "format/markup.h"

namespace octavo {

// One line that holds the text: where it is, and where the first match stands on screen.
struct BookHit {
    uint8_t chapter = 0;             // 1-based
    int16_t line = 0;                // 1-based
    uint8_t column = 0;              // 1-based screen column of the match
    uint8_t length = 0;              // its length on screen
};

// The hits of one search, in chapter and line order, in a block of the reader's heap.
class BookHits {
public:
    BookHits(Heap& heap, size_t capacity);
    size_t count() const { return count_; }
    size_t capacity() const { return capacity_; }
    BookHit at(size_t i) const;      // 0-based
    std::string_view shown_text(size_t i) const; // the hit's line as the screen shows it
    // False, and the hit left out, when the block is full.
    bool add(const BookHit& hit, std::string_view shown_text);
    // Some hit was left out: more lines hold the text than are listed.
    bool overflowed() const { return overflowed_; }
    void reset() { block_.reset(); count_ = capacity_ = 0; }

private:
    HeapBlock block_;
    size_t capacity_ = 0;
    size_t count_ = 0;
    bool overflowed_ = false;
};

// --- one line ----------------------------------------------------------------------------
// The 0-based column of the first match of `wanted_upper` (already upper-cased) in the shown
// cells, or npos.
size_t find_in_cells(const ShownCells& cells, std::string_view wanted_upper);

// --- one chapter, decoded ---------------------------------------------------------------
// Appends chapter `chapter`'s hit lines among `lines` 1..line_count to `hits`; false when
// one did not fit.
bool find_in_chapter_lines(LineArea lines, int line_count, int chapter, std::string_view wanted_upper,
                           BookHits& hits);

// --- the whole book ------------------------------------------------------------------------
// Reads and decodes each chapter's text into buffers of its own from `heap`, released again
// before it returns, and appends the hit lines; stops when `hits` is full. The open
// chapter's records and line table are left as they are.
// `wanted` as typed: it is upper-cased here.
void find_in_book_text(Book& book, Heap& heap, std::string_view wanted, BookHits& hits);

} // namespace octavo
