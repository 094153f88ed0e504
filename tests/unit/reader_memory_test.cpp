// The reader's memory: the heap's size and the expanded memory as OCTAVO_HEAP and
// OCTAVO_EMS set them, read before the terminal is taken, and memory that runs out.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "run/run_sequence.h"
#include "support/main_line_fixture.h"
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

// The scripted platform, and whether the reader gave the terminal back before it went.
class WatchedPlatform : public ScriptedPlatform {
public:
    explicit WatchedPlatform(bool& restored) : restored_(restored) {}
    void restore_video() override
    {
        restored_ = true;
        ScriptedPlatform::restore_video();
    }

private:
    bool& restored_;
};

// The bare reader run through the main line on a book file, its environment the scripted
// platform's, which the factory hands over when the reader asks for the terminal.
struct MainLineRun {
    CurrentTempDir dir;
    bool terminal_made = false;
    bool terminal_restored = false;
    std::unique_ptr<ScriptedPlatform> prepared = std::make_unique<WatchedPlatform>(terminal_restored);
    ScriptedPlatform* platform = prepared.get();
    pack::BookSource book = text_and_program();
    // In place of the platform's making, when set.
    std::function<void()> platform_fails;
    std::vector<VideoMemory> screens;
    std::FILE* out = std::tmpfile();
    std::FILE* err_file = std::tmpfile();
    std::string err;

    ~MainLineRun()
    {
        std::fclose(out);
        std::fclose(err_file);
    }

    void write_book() { write_file(dir.file("BOOK.EXE"), dos_book(book, 25748)); }

    // The main line's status; the book must have been written.
    int run_written(std::vector<std::string> operands)
    {
        std::vector<std::string> arguments{"octavo", dir.file("BOOK.EXE")};
        arguments.insert(arguments.end(), operands.begin(), operands.end());
        std::vector<char*> argv;
        for (auto& a : arguments)
            argv.push_back(a.data());
        platform->on_present = [this](const VideoMemory& v) { screens.push_back(v); };
        const PlatformFactory factory = [this](const std::string&) {
            if (platform_fails)
                platform_fails();
            terminal_made = true;
            return std::unique_ptr<Platform>(std::move(prepared));
        };
        const EnvironmentLookup environment = [p = platform](const std::string& name) { return p->environment(name); };
        const int code =
            run_main_line(factory, static_cast<int>(argv.size()), argv.data(), {true, out, err_file, environment});
        err = stream_text(err_file);
        return code;
    }

    int run(std::vector<std::string> operands)
    {
        write_book();
        return run_written(std::move(operands));
    }

    bool showed(const std::string& text) const { return any_screen_shows(screens, text); }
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

namespace {

// Runs `body` in a child process whose address space may grow by `room` bytes at most, and
// returns its exit status (128 + N after signal N).
int with_address_space_room(size_t room, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0;
        statm >> pages;
        const rlim_t limit = pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + room;
        const rlimit address_space{limit, limit};
        if (::setrlimit(RLIMIT_AS, &address_space) != 0)
            ::_exit(99);
        // What escapes the body ends the child as it would end the reader: an abort.
        ::_exit([&body]() noexcept { return body(); }());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A book whose text is far larger than the heap: some megabytes as plain text.
pack::BookSource long_book()
{
    pack::BookSource b = text_and_program();
    for (int i = 1; i <= 80; ++i)
        b.chapters.push_back(chapter("Long " + std::to_string(i), numbered_lines(790, std::string(60, 'w') + " ")));
    return b;
}

} // namespace

// Memory that runs out before the screen can show a report ends the run as --text ends it:
// one line, status 1, the terminal given back when it was taken.
TEST(ReaderMemory, NoMemoryAtTheStartEndsWithOneLineAndStatusOne)
{
    const struct {
        const char* name;
        std::function<void()> platform_fails;
        bool terminal_taken;
    } cases[] = {
        {"no memory for the reader's heap", nullptr, true},
        {"no memory for the platform", [] { throw std::bad_alloc(); }, false},
        {"the platform's memory refused", [] { raise_run_time_error(error_code::heap_overflow); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainLineRun run;
        run.platform_fails = c.platform_fails;
        int code = 0;
        if (c.platform_fails) {
            code = run.run({});
        } else {
#ifdef __SANITIZE_ADDRESS__
            continue; // the sanitizer's own reservations leave no address-space limit to set
#endif
            // The heap of 64 MiB cannot be mapped in 16 MiB of room; the platform can be made.
            run.platform->environment_variables["OCTAVO_HEAP"] = "65536";
            run.write_book();
            // The child's status tells besides whether the terminal was taken (10) and
            // given back (20).
            code = with_address_space_room(16 << 20, [&] {
                const int status = run.run_written({});
                return status + (run.terminal_made ? 10 : 0) + (run.terminal_restored ? 20 : 0);
            });
            run.err = stream_text(run.err_file);
        }
        EXPECT_EQ(code, c.terminal_taken ? 1 + 10 + 20 : 1);
        EXPECT_EQ(run.err, "octavo: Heap overflow error\n");
    }
}

#ifdef OCTAVO_READER_PATH
namespace {

// What a shell command wrote on its standard output, and its status (128 + N after signal N).
std::pair<int, std::string> shell_output(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), out};
}

} // namespace

// The book as text needs memory beside the heap; where there is none, the same one line. A
// process of its own, so that no memory freed before serves it inside the limit.
TEST(ReaderMemory, TextWithoutMemoryEndsWithOneLineAndStatusOne)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's own reservations leave no address-space limit to set";
#endif
    CurrentTempDir dir;
    write_file(dir.file("LONG.EXE"), dos_book(long_book(), 25748));
    const auto text = [&](const std::string& limit) {
        return shell_output(limit + "exec " OCTAVO_READER_PATH " --text " + dir.file("LONG.EXE") + " 2>&1 >" +
                            dir.file("out"));
    };
    // Room for the reader and its heap, not for megabytes of text.
    EXPECT_EQ(text("ulimit -v 4000; "), (std::pair{1, std::string("octavo: Heap overflow error\n")}));
    EXPECT_EQ(text(""), (std::pair{0, std::string()}));
    EXPECT_GT(fs::file_size(dir.file("out")), 4000u * 1024);
}

// Starting in a terminal with little memory: whatever the limit, one line and status 1
// or a run that opens, never an abort. A pseudo-terminal of its own (script) for the
// reader, which is stopped once it waits for a key.
TEST(ReaderMemory, AStartInATerminalWithoutMemoryNeverAborts)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's own reservations leave no address-space limit to set";
#endif
    CurrentTempDir dir;
    write_file(dir.file("LONG"), pack::bind_book(read_file(OCTAVO_READER_PATH), long_book()));
    fs::permissions(dir.file("LONG"), fs::perms::owner_all);
    for (int limit = 1800; limit <= 2500; limit += 20) {
        const std::string command = "cd " + dir.path().string() + " && TERM=xterm XDG_STATE_HOME=" +
                                    dir.path().string() + " timeout 1 script -qec \"bash -c 'ulimit -v " +
                                    std::to_string(limit) + "; exec ./LONG'\" /dev/null" +
                                    " </dev/null 2>&1";
        const auto [status, out] = shell_output(command);
        SCOPED_TRACE(limit);
        EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
        EXPECT_NE(status, 128 + SIGABRT) << out;
    }
}
#endif

// Memory that runs out under the screen: the report that cannot be drawn is told on
// standard error, and an exit procedure without memory still ends the run with its error.
TEST(ReaderMemory, ReportWithoutMemoryIsToldOnceTheTerminalIsBack)
{
    for (const bool procedure_fails : {false, true}) {
        SCOPED_TRACE(procedure_fails ? "an exit procedure without memory" : "the message bar without memory");
        HeadlessRun run(text_and_program());
        bool out_of_memory = false;
        run.platform.on_present = [&](const VideoMemory&) {
            if (out_of_memory)
                throw std::bad_alloc();
        };
        if (procedure_fails)
            run.r().exit_chain.install([](ExitState&) { throw std::bad_alloc(); });
        const int code = run.run([&](Reader&) {
            out_of_memory = true;
            throw std::bad_alloc();
        });
        EXPECT_EQ(code, 1);
        EXPECT_GE(run.platform.restore_video_count(), 1);
        EXPECT_EQ(run.r().unseen_report, procedure_fails ? "" : "Abnormal exit: - Error: 203 - Heap overflow error");
    }
}
