// octavo-pack check: every problem of a book or its sources, with its place.
#include <filesystem>
#include <ostream>

#include "pack/bound_book.h"
#include "pack/commands.h"
#include "pack/manifest.h"
#include "pack/source_file.h"

namespace octavo::pack {

int run_check(const std::string& path, std::ostream& out, std::ostream& err)
{
    Problems problems;
    std::error_code ec;
    std::string error;
    if (std::filesystem::is_directory(path, ec)) {
        check_sources(load_sources(path, problems), problems);
    } else if (const auto content = read_source(path, program_source, error)) {
        const std::vector<uint8_t> file(content->begin(), content->end());
        if (const auto start = find_book_start(file))
            read_bound_book(file, start->offset, path, problems);
        else
            problems.add(path, "neither a Linux nor a DOS program: no book to check");
    } else {
        problems.add(path, "cannot read the book: " + error);
    }
    if (!report(problems, err))
        return 1;
    out << path << ": no problems found\n";
    return 0;
}

} // namespace octavo::pack
