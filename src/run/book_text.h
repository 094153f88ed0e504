// The book as plain text on standard output, for pipes and files: no platform is made, so
// the terminal is never touched, no program of the book runs and no positions are kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace octavo {

struct TextRequest {
    enum class What : uint8_t { text, list } what = What::text;
    std::optional<std::string> chapter;   // as typed; nothing: every chapter
};

// Where the book is and what names the program in messages.
struct TextSource {
    std::string program_file;             // the file to read the book from
    uint32_t book_offset = 0;
    std::string program_name;             // "licences", for "licences: ..." on `err`
};

// Writes what `request` asks for to `out`: the whole book (title, every chapter under its
// title, the definitions), one chapter under its title, or each chapter's number and title.
// A damaged file gets one line on `err` and nothing on `out`. Returns the exit status:
// 0, also for a damaged file as the reader ends on one; 1 when the book cannot be read or
// `out` refuses the text; 2 for a chapter the book does not have.
int write_book_text(const TextSource& source, const TextRequest& request, std::FILE* out, std::FILE* err);

} // namespace octavo
