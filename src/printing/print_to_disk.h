// Print to disk: the chapter as a text file under a typed name.
#pragma once

#include <string>

#include "book/book.h"
#include "book/line_table.h"
#include "printing/printer.h"
#include "screen/screen.h"

namespace octavo {

// Asks for a file name and writes the chapter's printable lines to it in `form`; a name of
// `book_file`, the file the book is read from, is refused with a message.
void print_to_disk(const LineTable& lines, const ChapterSettings& settings, Screen& screen,
                   TextForm form = TextForm::person, const BinaryFile* book_file = nullptr);
// True when the file `path` of the typed `name` may be used for writing; on false the
// reader has been told why.
bool valid_file_name(Screen& screen, const std::string& name, const std::string& path);
// True when the name holds "*" or "?"; then the reader has been told once.
bool has_wild_cards(Screen& screen, const std::string& name);

} // namespace octavo
