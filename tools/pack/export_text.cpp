// Plain text: the book as the reader's --text gives it, from the one plain-text rendering.
#include "format/plain_text.h"
#include "pack/export.h"

namespace octavo::pack {

std::string export_text(const BoundBook& book)
{
    PlainBook plain;
    plain.title_lines = book_title_lines(book.header, book.records.size(),
                                         book.records.empty() ? std::string() : book.records.front().title);
    for (size_t i = 0; i < book.records.size(); ++i)
        plain.chapters.push_back({book.records[i].title, book.chapter_lines[i]});
    // One the reader does not read, it leaves out.
    for (size_t k = 0; k < book.definition_entries.size(); ++k)
        if (book.definition_read[k])
            plain.definitions.push_back({book.definition_entries[k].word, book.definition_lines[k]});
    return plain_book(plain);
}

} // namespace octavo::pack
