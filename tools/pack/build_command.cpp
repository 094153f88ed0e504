// octavo-pack build: sources to a bound book.
#include <limits>
#include <ostream>

#include "pack/binding.h"
#include "pack/book_writer.h"
#include "pack/commands.h"
#include "pack/output_file.h"
#include "pack/reader_file.h"
#include "pack/source_checks.h"
#include "pack/sources.h"

namespace octavo::pack {

// Binds a source directory and a reader program into one output file: the reader's bytes, then the
// container, then a four-byte sum. The steps before the report add to one shared list of problems
// instead of stopping, so a single run tells as much as it can. The report is the gate: each path
// that leaves the reader's image unset has added a problem, so the code past the gate may use the
// image without a test. Failures after it are printed at once and also give status 1.
bool report(const Problems& problems, std::ostream& err, bool strict)
{
    // Under strict a warning fails the run, so it is printed in the same form as a problem.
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
    // The reader first: its file, with its debugging information, is read and let go
    // before the texts take their memory.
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
    // Each chapter is coded as it is read: its lines would take three times the memory.
    const auto sources = load_sources(source_dir, problems, options.transliterate,
                                      [&](ChapterSource& chapter, const std::string& file,
                                          const std::vector<size_t>& tabbed_lines) {
                                          code_chapter(chapter, file, tabbed_lines, problems);
                                      });
    check_sources(sources, problems);
    std::vector<InputFile> inputs = {{"the manifest", sources.manifest_file},
                                     {"the definitions file", sources.definitions_file},
                                     {"the font", sources.font_file}};
    // The list counts from 0 and the message from 1: chapter_files[0] is "the text of chapter 1".
    for (size_t i = 0; i < sources.chapter_files.size(); ++i)
        inputs.push_back({"the text of chapter " + std::to_string(i + 1), sources.chapter_files[i]});
    if (reader_path)
        inputs.push_back({"the reader", *reader_path});
    // Compared before anything is written, since an output path that names, say, the manifest
    // would replace a source of this very build.
    if (const auto why = output_is_input(output, inputs))
        problems.add(output, *why);
    if (!report(problems, err, options.strict))
        return 1;
    try {
        // The size is passed on in 32 bits, and the cast alone would cut a larger one: 4294967296
        // bytes would become 0.
        if (reader_image->size() > std::numeric_limits<uint32_t>::max())
            throw UnrepresentableBook("the reader is larger than 4 GiB");
        const auto container = build_container(sources.book, static_cast<uint32_t>(reader_image->size()));
        uint8_t sum[4];
        const uint32_t value = sum_for_binding(*reader_image, container);
        // Lowest byte first, whatever the machine's own order: 0x11223344 is stored as 44 33 22
        // 11.
        for (int i = 0; i < 4; ++i)
            sum[i] = static_cast<uint8_t>(value >> (8 * i));
        // This order is the layout of the file. The spans only borrow, so the image, the container
        // and the sum must live until the write returns.
        const std::span<const uint8_t> parts[] = {*reader_image, container, sum};
        std::string error;
        if (!write_file_atomically(output, parts, true, error)) {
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
