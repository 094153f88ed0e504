// octavo-pack build: sources to a bound book.
#include <ostream>

#include "pack/binding.h"
#include "pack/book_writer.h"
#include "pack/commands.h"
#include "pack/manifest.h"
#include "pack/output_file.h"
#include "pack/reader_file.h"

namespace octavo::pack {

bool report(const Problems& problems, std::ostream& err, bool strict)
{
    const char* warning = strict ? "octavo-pack: " : "octavo-pack: warning: ";
    for (const auto& n : problems.notes())
        err << "octavo-pack: note: " << n.place << ": " << n.message << "\n";
    for (const auto& w : problems.warnings())
        err << warning << w.place << ": " << w.message << "\n";
    for (const auto& p : problems.list())
        err << "octavo-pack: " << p.place << ": " << p.message << "\n";
    return problems.empty() && (!strict || problems.warnings().empty());
}

int run_build(const std::string& source_dir, const std::string& output,
              const std::optional<std::string>& reader, std::ostream& err, const BuildOptions& options)
{
    Problems problems;
    const auto sources = load_sources(source_dir, problems, options.transliterate);
    check_sources(sources, problems);
    std::optional<std::vector<uint8_t>> reader_image;
    const auto reader_path = reader ? reader : default_reader_path();
    if (!reader_path) {
        problems.add("reader", "no reader program: none beside octavo-pack and none on PATH (use --reader)");
    } else {
        std::string error;
        reader_image = load_reader(*reader_path, error);
        if (!reader_image)
            problems.add(*reader_path, error);
    }
    if (!report(problems, err, options.strict))
        return 1;
    try {
        const auto file = bind_book(*reader_image, sources.book);
        std::string error;
        if (!write_file_atomically(output, file, true, error)) {
            err << "octavo-pack: " << error << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        err << "octavo-pack: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace octavo::pack
