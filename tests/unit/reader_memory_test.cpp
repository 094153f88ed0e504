// The reader's memory: the heap's size and the expanded memory as OCTAVO_HEAP and
// OCTAVO_EMS set them, read before the terminal is taken.
#include <gtest/gtest.h>

#include <filesystem>

#include "run/run_sequence.h"
#include "support/reader_fixture.h"

using namespace octavo;
using namespace octavo::testing;
namespace fs = std::filesystem;

namespace {

pack::BookSource text_and_program()
{
    pack::BookSource b;
    b.header.title_lines = {"Memory", "", ""};
    b.chapters.push_back(chapter("Text", {"Words of the text"}));
    b.chapters.push_back(chapter("Program", {"# chapter-program"}));
    return b;
}

// The bare reader run through the main line on a book file, its environment the scripted
// platform's, which the factory hands over when the reader asks for the terminal.
struct MainLineRun {
    CurrentTempDir dir;
    std::unique_ptr<ScriptedPlatform> prepared = std::make_unique<ScriptedPlatform>();
    ScriptedPlatform* platform = prepared.get();
    bool terminal_made = false;
    std::vector<VideoMemory> screens;
    std::string err;

    int run(std::vector<std::string> operands)
    {
        write_file(dir.file("BOOK.EXE"), dos_book(text_and_program(), 25748));
        std::vector<std::string> arguments{"octavo", dir.file("BOOK.EXE")};
        arguments.insert(arguments.end(), operands.begin(), operands.end());
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        platform->on_present = [this](const VideoMemory& v) { screens.push_back(v); };
        const PlatformFactory factory = [this](const std::string&) {
            terminal_made = true;
            return std::unique_ptr<Platform>(std::move(prepared));
        };
        const EnvironmentLookup environment = [p = platform](const std::string& name) { return p->environment(name); };
        ::testing::internal::CaptureStderr();
        const int code =
            run_main_line(factory, static_cast<int>(argv.size()), argv.data(), {true, stdout, stderr, environment});
        err = ::testing::internal::GetCapturedStderr();
        return code;
    }

    bool showed(const std::string& text) const
    {
        for (const VideoMemory& v : screens)
            for (int row = 1; row <= screen_rows; ++row) {
                std::string s;
                for (int col = 1; col <= screen_cols; ++col)
                    s.push_back(static_cast<char>(v.at(col, row).ch));
                if (s.find(text) != std::string::npos)
                    return true;
            }
        return false;
    }
};

MemorySettings settings_of(const std::map<std::string, std::string>& variables)
{
    ScriptedPlatform platform;
    platform.environment_variables = variables;
    std::string why;
    const auto settings =
        read_memory_settings([&platform](const std::string& name) { return platform.environment(name); }, why);
    EXPECT_TRUE(settings) << why;
    return settings.value_or(MemorySettings{});
}

} // namespace

TEST(ReaderMemory, BadSettingsGetOneLineAndStatusTwoBeforeTheTerminal)
{
    const std::string heap_range = ": not a size in KiB from 16 to 65536\n";
    const std::string ems_range = ": not a size in KiB from 0 to 32768\n";
    const struct {
        std::string name, value, range;
    } cases[] = {
        {"OCTAVO_HEAP", "abc", heap_range},
        {"OCTAVO_HEAP", "320k", heap_range},
        {"OCTAVO_HEAP", " 320", heap_range},
        {"OCTAVO_HEAP", "-320", heap_range},
        {"OCTAVO_HEAP", "0", heap_range},
        {"OCTAVO_HEAP", "15", heap_range},
        {"OCTAVO_HEAP", "65537", heap_range},
        {"OCTAVO_HEAP", "184467440737095516160", heap_range}, // past any size_t
        {"OCTAVO_EMS", "lots", ems_range},
        {"OCTAVO_EMS", "-16", ems_range},
        {"OCTAVO_EMS", "32769", ems_range},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + "=" + c.value);
        MainLineRun run;
        run.platform->environment_variables[c.name] = c.value;
        EXPECT_EQ(run.run({}), 2);
        EXPECT_EQ(run.err, "octavo: " + c.name + "=" + c.value + c.range);
        EXPECT_FALSE(run.terminal_made);
    }
}

TEST(ReaderMemory, HeapBelowTheMemoryTestsNeedIsRefused)
{
    const struct {
        std::string heap; // "": unset
        bool refused;
    } cases[] = {{"16", true}, {"61", true}, {"", false}, {"1024", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("OCTAVO_HEAP=" + c.heap);
        MainLineRun run;
        if (!c.heap.empty())
            run.platform->environment_variables["OCTAVO_HEAP"] = c.heap;
        run.platform->key('q');
        EXPECT_EQ(run.run({"1"}), 0);
        EXPECT_EQ(run.showed("Insufficient Memory to Execute"), c.refused);
        EXPECT_EQ(run.showed("Words of the text"), !c.refused);
        EXPECT_EQ(run.err, "");
    }
}

TEST(ReaderMemory, SettingsGiveTheHeapAndExpandedMemorySizes)
{
    const struct {
        std::map<std::string, std::string> variables;
        size_t heap_size;
        size_t ems_pages; // 0: none
    } cases[] = {
        {{}, 640 * 1024, 0},
        {{{"OCTAVO_HEAP", ""}, {"OCTAVO_EMS", ""}}, 640 * 1024, 0},
        {{{"OCTAVO_HEAP", "320"}}, 320 * 1024, 0},
        {{{"OCTAVO_HEAP", "16"}}, 16 * 1024, 0},
        {{{"OCTAVO_HEAP", "065536"}}, 64 * 1024 * 1024, 0},
        {{{"OCTAVO_EMS", "0"}}, 640 * 1024, 0},
        {{{"OCTAVO_EMS", "1"}}, 640 * 1024, 1},
        {{{"OCTAVO_EMS", "16"}}, 640 * 1024, 1},
        {{{"OCTAVO_EMS", "17"}}, 640 * 1024, 2},
        {{{"OCTAVO_HEAP", "100"}, {"OCTAVO_EMS", "32768"}}, 100 * 1024, 2048},
    };
    for (const auto& c : cases) {
        CurrentTempDir dir;
        const std::string path = dir.file("BOOK");
        write_file(path, pack::bind_book(fake_reader(), text_and_program()));
        ScriptedPlatform platform;
        const auto reader = headless_reader(platform, path, std::nullopt, settings_of(c.variables));
        SCOPED_TRACE(::testing::Message() << c.heap_size << " " << c.ems_pages);
        EXPECT_EQ(reader->heap.size(), c.heap_size);
        EXPECT_EQ(reader->heap.largest_free_block(), c.heap_size);
        const auto& ems = reader->swap_executor.expanded_memory;
        ASSERT_EQ(ems.has_value(), c.ems_pages != 0);
        if (ems) {
            EXPECT_EQ(ems->free_pages(), c.ems_pages);
        }
    }
}

// A program chapter swaps the heap into expanded memory when it is set and can hold the
// image; otherwise, as without it, into the swap file.
TEST(ReaderMemory, ProgramChapterSwapsToExpandedMemoryWhenItHoldsTheImage)
{
    const struct {
        std::string ems; // "": unset
        bool to_expanded_memory;
    } cases[] = {{"", false}, {"1024", true}, {"16", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("OCTAVO_EMS=" + c.ems);
        HeadlessRun run(text_and_program(), "2");
        std::map<std::string, std::string> variables;
        if (!c.ems.empty())
            variables["OCTAVO_EMS"] = c.ems;
        run.reader = headless_reader(run.platform, run.book_path, "2", settings_of(variables));
        bool in_expanded_memory = false;
        bool swap_file = false;
        size_t image_size = 0;
        run.platform.child_action = [&](const ScriptedPlatform::ChildRun&) {
            in_expanded_memory = run.r().swap_executor.ems_active;
            swap_file = fs::exists(run.dir.file(".~kvtemp.001"));
            image_size = static_cast<size_t>(run.r().swap_executor.swap_size);
            return 0;
        };
        run.platform.answer('y').key(key::esc);
        EXPECT_EQ(run.run(run_sequence), 0);
        ASSERT_EQ(run.platform.children_run().size(), 1u);
        EXPECT_EQ(in_expanded_memory, c.to_expanded_memory);
        EXPECT_EQ(swap_file, !c.to_expanded_memory);
        EXPECT_GT(image_size, ExpandedMemory::page_size); // more than the 16 KiB can hold
        EXPECT_FALSE(fs::exists(run.dir.file(".~kvtemp.001")));
        if (c.to_expanded_memory) {
            EXPECT_EQ(run.r().swap_executor.expanded_memory->free_pages(), 64u); // given back
        }
    }
}
