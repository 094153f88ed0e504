// Problems found in a book or its sources, each with its place (file and line, or the
// place inside a bound book), collected so that one run reports all of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/cp437.h"

namespace octavo::pack {

struct Problem {
    std::string place;   // "guide/book.toml:12", "guide.book: chapter 3 (Printing), line 40", ...
    std::string message;
};

// Places name files, and are kept as shown_name shows them.
class Problems {
public:
    void add(std::string_view place, std::string message) { list_.push_back({shown_name(place), std::move(message)}); }
    void warn(std::string_view place, std::string message)
    {
        warnings_.push_back({shown_name(place), std::move(message)});
    }
    // What was done as asked (a replacement by --transliterate): neither warning nor problem.
    void note(std::string_view place, std::string message)
    {
        notes_.push_back({shown_name(place), std::move(message)});
    }
    bool empty() const { return list_.empty(); }
    const std::vector<Problem>& list() const { return list_; }
    const std::vector<Problem>& warnings() const { return warnings_; }
    const std::vector<Problem>& notes() const { return notes_; }

private:
    std::vector<Problem> list_;
    std::vector<Problem> warnings_;
    std::vector<Problem> notes_;
};

// "FILE:LINE" or "FILE:LINE:COLUMN"; LINE 0 gives the file alone.
std::string place_in(const std::string& file, size_t line, size_t column = 0);

} // namespace octavo::pack
