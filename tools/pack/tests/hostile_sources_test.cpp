// Files that are not files: a FIFO, a directory, a device or a file too large for its kind,
// named by a manifest or on the command line, each refused at once with its name and reason.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pack/commands.h"
#include "pack/source_checks.h"
#include "pack/sources.h"
#include "pack/source_file.h"
#include "support/temp_dir.h"

using namespace octavo::pack;
using octavo::testing::TempDir;
namespace fs = std::filesystem;

namespace {

enum class Hostile { fifo, directory, zero_device, random_device, too_large };

// Puts the hostile thing at `path`.
void make(Hostile kind, const std::string& path, uint64_t too_large_size)
{
    switch (kind) {
    case Hostile::fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Hostile::directory: fs::create_directory(path); break;
    case Hostile::zero_device: fs::create_symlink("/dev/zero", path); break;
    case Hostile::random_device: fs::create_symlink("/dev/urandom", path); break;
    case Hostile::too_large: {
        std::ofstream(path, std::ios::binary) << "x";
        fs::resize_file(path, too_large_size); // sparse: no disk taken
        break;
    }
    }
}

// Runs `f` with a deadline: a FIFO that blocks the open is released by opening its other
// end, so that a fault ends as a failure and not as a hung test.
template <class F>
void within_seconds(const std::string& fifo, F f)
{
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked on " << fifo;
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    done.get();
}

const char* manifest = "[book]\nfont = \"font.bin\"\n"
                       "[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n"
                       "[[chapter]]\ntitle = \"Two\"\nfile = \"two.txt\"\n"
                       "[definitions]\nfile = \"defs.txt\"\n";

struct SourceCase {
    const char* file;          // which source is hostile
    Hostile kind;
    std::string message;       // the one problem, at the file itself
};

TEST(HostileSources, EachIsRefusedWithTheFileAndTheLineThatNamesIt)
{
    const SourceCase cases[] = {
        {"one.txt", Hostile::fifo, "cannot read the chapter file: is a FIFO, not a file (named at @book.toml:5:8)"},
        {"one.txt", Hostile::directory,
         "cannot read the chapter file: is a directory, not a file (named at @book.toml:5:8)"},
        {"two.txt", Hostile::zero_device,
         "cannot read the chapter file: is a character device, not a file (named at @book.toml:8:8)"},
        {"one.txt", Hostile::too_large, "cannot read the chapter file: is 1048577 bytes long; a chapter file "
                                        "holds at most 1048576 (named at @book.toml:5:8)"},
        {"font.bin", Hostile::random_device,
         "cannot read the font: is a character device, not a file (named at @book.toml:2:8)"},
        {"font.bin", Hostile::fifo, "cannot read the font: is a FIFO, not a file (named at @book.toml:2:8)"},
        {"font.bin", Hostile::too_large,
         "cannot read the font: is 65537 bytes long; a font holds at most 65536 (named at @book.toml:2:8)"},
        {"defs.txt", Hostile::directory,
         "cannot read the definitions file: is a directory, not a file (named at @book.toml:10:8)"},
        {"defs.txt", Hostile::too_large, "cannot read the definitions file: is 8388609 bytes long; a definitions "
                                         "file holds at most 8388608 (named at @book.toml:10:8)"},
        {"book.toml", Hostile::fifo, "cannot read the manifest: is a FIFO, not a file"},
        {"book.toml", Hostile::directory, "cannot read the manifest: is a directory, not a file"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto* name : {"book.toml", "one.txt", "two.txt", "font.bin", "defs.txt"}) {
            if (name == std::string(c.file))
                continue;
            dir.write(name, name == std::string("book.toml") ? manifest
                            : name == std::string("font.bin") ? std::string(4096, '\x18')
                            : name == std::string("defs.txt") ? "== w\nA word.\n"
                                                              : "Text.\n");
        }
        const uint64_t limit = c.file == std::string("font.bin")   ? font_source.max_bytes
                               : c.file == std::string("defs.txt") ? definitions_source.max_bytes
                                                                   : chapter_source.max_bytes;
        make(c.kind, dir.file(c.file), limit + 1);
        Problems problems;
        within_seconds(dir.file(c.file), [&] { check_sources(load_sources(dir.path(), problems), problems); });
        std::string expected = c.message;
        if (const auto at = expected.find('@'); at != std::string::npos)
            expected.replace(at, 1, dir.path().string() + "/");
        ASSERT_EQ(problems.list().size(), 1u) << c.file << ": " << expected;
        EXPECT_EQ(problems.list()[0].place, dir.file(c.file));
        EXPECT_EQ(problems.list()[0].message, expected);
    }
}

TEST(HostileSources, ChapterOfManyLinesKeepsOnlyWhatTheLimitNeeds)
{
    TempDir dir;
    dir.write("book.toml", "[[chapter]]\nfile = \"one.txt\"\n");
    dir.write("one.txt", std::string(chapter_source.max_bytes, '\n'));
    Problems problems;
    const auto sources = load_sources(dir.path(), problems);
    ASSERT_EQ(problems.list().size(), 1u);
    EXPECT_EQ(problems.list()[0].place, dir.file("one.txt") + ":791");
    EXPECT_EQ(problems.list()[0].message, "the chapter has 1048576 lines (at most 790)");
    EXPECT_EQ(sources.book.chapters[0].lines.size(), 790u);
}

// The commands that take a book or a reader by name refuse the same things.
TEST(HostileSources, BooksAndReadersOnTheCommandLine)
{
    struct Case {
        const char* what;
        Hostile kind;
        std::function<int(const std::string& path, std::ostream& err)> run;
        std::string message;
    };
    const Case cases[] = {
        {"check", Hostile::fifo, [](auto& p, auto& err) { std::ostringstream out; return run_check(p, out, err); },
         "@: cannot read the book: is a FIFO, not a file\n"},
        {"unpack", Hostile::zero_device, [](auto& p, auto& err) { return run_unpack(p, p + ".d", false, err); },
         "@: cannot read the book: is a character device, not a file\n"},
        {"rebind", Hostile::directory,
         [](auto& p, auto& err) { return run_rebind(p, p + ".new", std::nullopt, "/proc/self/exe", false, err); },
         "@: cannot read the book: is a directory, not a file\n"},
        {"build --reader", Hostile::fifo,
         [](auto& p, auto& err) {
             TempDir src;
             src.write("book.toml", "[[chapter]]\nfile = \"one.txt\"\n");
             src.write("one.txt", "Text.\n");
             return run_build(src.path().string(), p + ".book", p, err);
         },
         "@: cannot read the reader: is a FIFO, not a file\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto path = dir.file("hostile");
        make(c.kind, path, 0);
        std::ostringstream err;
        int status = -1;
        within_seconds(path, [&] { status = c.run(path, err); });
        std::string expected = "octavo-pack: " + c.message;
        expected.replace(expected.find('@'), 1, path);
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_EQ(err.str(), expected) << c.what;
        EXPECT_FALSE(fs::exists(path + ".d") || fs::exists(path + ".new") || fs::exists(path + ".book")) << c.what;
    }
}

} // namespace
