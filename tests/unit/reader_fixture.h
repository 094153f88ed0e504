// A headless reader on the scripted platform, with books bound by the writer library
// into a temporary directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "pack/binding.h"
#include "pack/book_source.h"
#include "platform/scripted_platform.h"
#include "startup/main_line.h"
#include "startup/reader.h"

namespace octavo::testing {

// Stands in for the reader's executable part: long enough for both summed ranges.
constexpr uint32_t fake_reader_size = 1024;

inline std::vector<uint8_t> fake_reader() { return std::vector<uint8_t>(fake_reader_size, 0x90); }

// A chapter of the given lines with readable colours.
inline pack::ChapterSource chapter(std::string title, std::vector<std::string> lines)
{
    pack::ChapterSource c;
    c.record.title = std::move(title);
    c.record.text_fg = 7;
    c.record.text_bg = 1;
    c.record.emphasis_fg = 14;
    c.record.link_fg = 15;
    c.record.link_bg = 4;
    c.record.status_fg = 0;
    c.record.status_bg = 3;
    c.lines = std::move(lines);
    return c;
}

// A temporary directory that is the current directory while it lives, so positions files
// and printed files land in it.
class TempDir {
public:
    TempDir()
    {
        auto base = std::filesystem::temp_directory_path() / "octavo-test-XXXXXX";
        std::string templ = base.string();
        path_ = mkdtemp(templ.data());
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir()
    {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::filesystem::path old_;
};

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One headless run: a book file, the scripted platform and a reader on them.
struct HeadlessRun {
    TempDir dir;
    ScriptedPlatform platform;
    std::string book_path;
    std::unique_ptr<Reader> reader;

    explicit HeadlessRun(const pack::BookSource& book, std::optional<std::string> argument1 = std::nullopt,
                         size_t heap_size = Heap::default_size)
        : HeadlessRun(pack::bind_book(fake_reader(), book), std::move(argument1), heap_size) {}

    explicit HeadlessRun(const std::vector<uint8_t>& program_file, std::optional<std::string> argument1 = std::nullopt,
                         size_t heap_size = Heap::default_size)
    {
        book_path = dir.file("BOOK");
        // Swap files of this run stay in its own directory.
        platform.environment_variables["TMPDIR"] = dir.path().string();
        write_file(book_path, program_file);
        make_reader(std::move(argument1), heap_size);
    }

    void make_reader(std::optional<std::string> argument1 = std::nullopt, size_t heap_size = Heap::default_size)
    {
        reader = std::make_unique<Reader>(platform, ProgramArguments{book_path, std::move(argument1), book_path},
                                          heap_size);
        reader->book_offset = fake_reader_size;
        initialise_services(*reader);
    }

    Reader& r() { return *reader; }
    Screen& screen() { return reader->screen; }
    std::string row(int n) const { return reader->screen.row_text(n); }

    // The whole run as the main line ends it; returns the exit code.
    int run(const std::function<void(Reader&)>& body) { return run_to_end(*reader, body); }
};

} // namespace octavo::testing
