// The launcher headless: the tool table, the interpreter's arguments, the swap-file names,
// the question before a run, and the directory and colours put back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "launcher/launcher.h"
#include "launcher/tool_command.h"
#include "support/reader_fixture.h"
#include "run/run_sequence.h"

using namespace octavo;
using namespace octavo::testing;
namespace fs = std::filesystem;

namespace {

// Drives run_program inside a headless reader whose keys, environment and child processes are
// scripted, so no real shell is started. A test sets up its LauncherRun, queues the answer, and
// calls run_program; the child_action callback then runs in place of the child, the one moment at
// which the swap file can be seen on disk. Afterwards the test reads the recorded children, the
// last presented screen and the directory. The order matters: environment, callback and keys have
// to be in place before run_program is called, because the question, the swap and the child all
// happen within that one call.
pack::BookSource small_book()
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Only", {"text"}));
    return b;
}

// Free space that never runs out, so that a test decides alone whether swapping is ready.
class RoomySystem : public SwapSystem {
public:
    std::optional<uint64_t> free_space(const std::string&) override { return UINT64_MAX; }
    bool refuse = false;
    bool full = false; // the file is made, but takes nothing
    // Refusing comes before the base class is reached, so no file appears on disk and the launcher
    // has to take its direct path, without swapping.
    std::optional<SwapFile> create_file(const std::string& path) override
    {
        if (refuse)
            return std::nullopt;
        return SwapSystem::create_file(path);
    }
    // With full set the write fails after create_file has already succeeded, which leaves an empty
    // file behind for the launcher to remove.
    bool write(SwapFile& file, std::span<const uint8_t> chunk) override
    {
        return !full && SwapSystem::write(file, chunk);
    }
};

// The reader keeps a plain pointer to system, so an object of this type must stay where it was
// built: a copy would still point into the first one. The members' order counts too: used takes
// its memory from the heap inside run, so it is declared later and destroyed earlier.
struct LauncherRun {
    HeadlessRun run{small_book()};
    RoomySystem system;
    HeapBlock used;

    LauncherRun()
    {
        run.r().swap_executor.system = &system;
        used = HeapBlock(run.r().heap, 5000); // something to swap
    }
    Reader& r() { return run.r(); }
    ScriptedPlatform& platform() { return run.platform; }
    // The two zeros are fixed text, so this holds for the one-digit numbers 1 to 9 only; 10 would
    // give .0010 instead of a three-digit ending.
    std::string swap_name(int n) { return run.dir.file(".~kvtemp.00" + std::to_string(n)); }
};

} // namespace

TEST(Launcher, ToolTable)
{
    struct Case {
        std::string command;
        std::string mapped;
    };
    // The rows pin down three rules. The tool is recognised by the last path part of the first
    // word, in either case, with or without an extension such as .exe, .Com or .sh. Some tools
    // keep their arguments after the switch, with the blank that was already there making two:
    // "RORODE a" becomes "RORODE /KV  a". ZIREDE and VUVAZERE lose theirs. In "rorode.d/run a" the
    // last path part is run, so nothing changes.
    const Case cases[] = {
        {"VADUVER file.txt 3", "VADUVER /KV  file.txt 3"},
        {"RORODE a", "RORODE /KV  a"},
        {"ZIDUDAZ x y", "ZIDUDAZ /KV  x y"},
        {"RORODE", "RORODE /KV"},
        {"ZIREDE dropped args", "ZIREDE /KV"},
        {"VUVAZERE dropped", "VUVAZERE /KV"},
        {"VUVAZERE", "VUVAZERE /KV"},
        {"vaduver.exe notes", "vaduver.exe /KV  notes"},
        {"C:\\TOOLS\\Rorode.Com one", "C:\\TOOLS\\Rorode.Com /KV  one"},
        {"/opt/tools/zirede -x", "/opt/tools/zirede /KV"},
        {"bin/zidudaz.sh", "bin/zidudaz.sh /KV"},
        {"RORODEX a", "RORODEX a"},
        {"echo RORODE", "echo RORODE"},
        {"rorode.d/run a", "rorode.d/run a"},
        {"vuvazere2 x y", "vuvazere2 x y"}, // a longer Linux name is another program
        {"/usr/bin/ziredecompat -x", "/usr/bin/ziredecompat -x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // map_tool_command rewrites its argument in place, so it gets a copy and the table's own
        // text stays available for the failure message.
        std::string command = c.command;
        map_tool_command(command);
        EXPECT_EQ(command, c.mapped) << c.command;
    }
}

TEST(Launcher, InterpreterGetsSwitchAndCommandAsOneArgumentOnBothPaths)
{
    struct Case {
        std::optional<std::string> comspec;
        std::string program;
        std::string switch_text;
    };
    // COMSPEC is used as the program exactly as written; only the switch depends on it. The last
    // path part decides, without regard to case or extension: COMMAND.COM, cmd.exe and a bare
    // command take /c, while commander merely begins alike and takes -c.
    const Case cases[] = {
        {std::nullopt, "/bin/sh", "-c"},
        {"", "/bin/sh", "-c"},
        {"/usr/bin/bash", "/usr/bin/bash", "-c"},
        {"C:\\COMMAND.COM", "C:\\COMMAND.COM", "/c"},
        {"c:\\windows\\system32\\cmd.exe", "c:\\windows\\system32\\cmd.exe", "/c"},
        {"/usr/local/bin/command", "/usr/local/bin/command", "/c"},
        {"/usr/bin/commander", "/usr/bin/commander", "-c"},
    };
    for (const bool swapping : {true, false}) {
        for (const Case& c : cases) {
            LauncherRun lr;
            // This one flag picks the path: a refused swap file makes the program run directly, a
            // granted one makes it run swapped out.
            lr.system.refuse = !swapping;
            if (c.comspec)
                lr.platform().environment_variables["COMSPEC"] = *c.comspec;
            bool swapped = false;
            lr.platform().child_action = [&](const ScriptedPlatform::ChildRun&) {
                // The file exists only while the child runs, so it has to be looked for here;
                // after run_program returns it is gone on both paths.
                swapped = fs::exists(lr.swap_name(1));
                return 0;
            };
            lr.platform().answer('y');
            run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, "VADUVER a  b;c");
            SCOPED_TRACE(c.program + (swapping ? " swapped" : " direct"));
            // An ASSERT, because the next line takes element 0 and must not be reached with an
            // empty list.
            ASSERT_EQ(lr.platform().children_run().size(), 1u);
            const auto& child = lr.platform().children_run()[0];
            EXPECT_EQ(child.program, c.program);
            // The two blanks before b and the semicolon must arrive unsplit in a single argument,
            // as the interpreter does its own parsing. The tool mapping has been applied by then,
            // on both paths.
            EXPECT_EQ(child.arguments, (std::vector<std::string>{c.switch_text, "VADUVER /KV  a  b;c"}));
            EXPECT_EQ(swapped, swapping);
            EXPECT_FALSE(fs::exists(lr.swap_name(1)));
        }
    }
}

// A swap file that cannot take the image (a full disk): the program still runs, without
// swapping, and the file is gone.
TEST(Launcher, AProgramRunsWhenItsImageCannotBeSwappedOut)
{
    LauncherRun lr;
    lr.system.full = true;
    // Starts as true so that the check below can pass only if the child ran and found no file.
    bool file_there = true;
    lr.platform().child_action = [&](const ScriptedPlatform::ChildRun&) {
        file_there = fs::exists(lr.swap_name(1));
        return 0;
    };
    lr.platform().answer('y');
    run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, "echo ran");
    ASSERT_EQ(lr.platform().children_run().size(), 1u);
    EXPECT_EQ(lr.platform().children_run()[0].arguments, (std::vector<std::string>{"-c", "echo ran"}));
    EXPECT_FALSE(file_there);
    EXPECT_FALSE(fs::exists(lr.swap_name(1)));
}

TEST(Launcher, FirstFreeOfNineSwapFileNames)
{
    // With 3 names taken, files .001 to .003 exist beforehand and the launcher must choose .004.
    // At 9 there is no name left, and the command is dropped before the question is even drawn.
    for (int taken = 0; taken <= 9; ++taken) {
        LauncherRun lr;
        for (int n = 1; n <= taken; ++n)
            write_file(lr.swap_name(n), {1});
        std::string used_name;
        lr.platform().child_action = [&](const ScriptedPlatform::ChildRun&) {
            // Only names that were free beforehand are looked at. The highest one found wins, so a
            // second, needless swap file would replace the expected name and fail the check.
            for (int n = 1; n <= 9; ++n)
                if (n > taken && fs::exists(lr.swap_name(n)))
                    used_name = lr.swap_name(n);
            return 0;
        };
        lr.platform().answer('y');
        run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, "true");
        SCOPED_TRACE(taken);
        if (taken < 9) {
            EXPECT_EQ(used_name, lr.swap_name(taken + 1));
            EXPECT_EQ(lr.platform().children_run().size(), 1u);
        } else {
            // Nothing runs and nothing is shown: the answer is still waiting.
            EXPECT_TRUE(lr.platform().children_run().empty());
            EXPECT_FALSE(lr.platform().script_done());
            EXPECT_EQ(lr.platform().present_count(), 0);
        }
        for (int n = 1; n <= taken; ++n)
            EXPECT_EQ(read_file(lr.swap_name(n)), std::vector<uint8_t>{1}); // never touched
    }
}

TEST(Launcher, SwapFileNameIsHiddenInTheTemporaryDirectory)
{
    LauncherRun lr;
    lr.platform().environment_variables["TMPDIR"] = "/var/tmp/";
    EXPECT_EQ(swap_file_candidate(lr.r().platform, 3), "/var/tmp/.~kvtemp.003");
    lr.platform().environment_variables.erase("TMPDIR");
    EXPECT_EQ(swap_file_candidate(lr.r().platform, 1), "/tmp/.~kvtemp.001");
    lr.platform().environment_variables["TMPDIR"] = "";
    EXPECT_EQ(swap_file_candidate(lr.r().platform, 9), "/tmp/.~kvtemp.009");
}

TEST(Launcher, QuestionShowsTheCommandAndTakesOnlyYesOrNo)
{
    struct Case {
        std::vector<int> keys;
        bool runs;
    };
    // Keys other than y and n are skipped and the question goes on waiting: in the fifth row seven
    // such keys, Esc and Enter among them, pass before y counts.
    const Case cases[] = {
        {{'y'}, true},
        {{'Y'}, true},
        {{'n'}, false},
        {{'N'}, false},
        {{'x', key::esc, key::enter, ' ', key::f1, key::mouse_left, 'j', 'y'}, true},
        {{'q', key::enter, key::esc, 'N'}, false},
    };
    for (const Case& c : cases) {
        LauncherRun lr;
        Screen& screen = lr.r().screen;
        // A pattern on the whole screen tells window cells from untouched ones, and makes the
        // later comparison with the saved copy meaningful.
        screen.fill_area(1, 1, 80, 25, 7, 0, 0xB0);
        const VideoMemory before = screen.video();
        // Holds the keys back until the question shows; queued without this they would count as
        // typed ahead and be thrown away.
        lr.platform().later();
        for (const int k : c.keys)
            lr.platform().key(k);
        // An escape and a bell in the command, shown as glyphs and never sent anywhere.
        const std::string command = "printf '\x1b[2J\x07' > marker";
        run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, command);
        EXPECT_EQ(lr.platform().children_run().size(), c.runs ? 1u : 0u);
        EXPECT_TRUE(lr.platform().script_done());
        // What was shown while the answer was awaited.
        const VideoMemory& shown = lr.platform().presented();
        // substr counts from 0 and screen columns from 1, so offset 13 is column 14, where the
        // command's text begins.
        EXPECT_EQ(lr.platform().presented_row(11).substr(13, command.size()), command);
        EXPECT_EQ(lr.platform().presented_row(12).substr(13, 24), "Run this program (y/n) ?");
        // Eight characters, "printf '", precede the escape, which puts it in column 22.
        EXPECT_EQ(shown.at(14 + 8, 11).ch, 0x1B);
        EXPECT_EQ(shown.at(14, 11).attr, attribute(14, 1));
        EXPECT_EQ(shown.at(12, 10).attr, attribute(14, 1)); // the frame
        EXPECT_NE(shown.at(12, 10).ch, 0xB0);
        EXPECT_EQ(shown.at(70, 10).ch, 0xB0);                // outside the window
        // The window is gone afterwards: the screen as it was.
        EXPECT_EQ(screen.video(), before);
        EXPECT_EQ(screen.open_window_count(), 0);
        EXPECT_EQ(lr.platform().release_count(), c.runs ? 1 : 0);
    }
}

// Only a key pressed once the question shows answers it: keys typed before it are emptied
// away, and pasted text is no answer at any time.
TEST(Launcher, KeysTypedAheadOrPastedAnswerNothing)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedPlatform&)> script;
        bool runs;
    };
    // A key that wrongly counted would show twice: in the number of children, and in the real
    // answer being left unread in the script.
    const Case cases[] = {
        {"y typed ahead", [](ScriptedPlatform& p) { p.key('y').answer('n'); }, false},
        {"Y typed ahead among other keys", [](ScriptedPlatform& p) { p.type("xY\r").answer('n'); }, false},
        {"y pasted after the question", [](ScriptedPlatform& p) { p.later().paste("y").key('n'); }, false},
        {"Enter and y pasted", [](ScriptedPlatform& p) { p.later().paste("\ry").key('n'); }, false},
        {"y pressed after a typed-ahead n", [](ScriptedPlatform& p) { p.key('n').answer('y'); }, true},
        {"y pressed after a pasted n", [](ScriptedPlatform& p) { p.later().paste("n").key('y'); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LauncherRun lr;
        c.script(lr.platform());
        run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, "echo hi");
        EXPECT_EQ(lr.platform().children_run().size(), c.runs ? 1u : 0u);
        EXPECT_TRUE(lr.platform().script_done()); // the pressed key was the answer
        EXPECT_EQ(lr.platform().presented_row(12).substr(13, 24), "Run this program (y/n) ?");
    }
}

// A key pressed the moment the question shows is an answer, however soon it comes: the
// type-ahead is emptied before the question is drawn, never after.
TEST(Launcher, AKeyPressedAsTheQuestionShowsAnswersIt)
{
    LauncherRun lr;
    ScriptedPlatform& p = lr.platform();
    // Nothing is queued beforehand; the key comes into being during the very present that first
    // shows the question. Emptying the keys after drawing would lose it. The test for no children
    // yet keeps later presents from adding more keys.
    p.on_present = [&](const VideoMemory&) {
        if (p.presented_row(12).substr(13, 24) == "Run this program (y/n) ?" && p.children_run().empty())
            p.key('y');
    };
    run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, "echo hi");
    EXPECT_EQ(p.children_run().size(), 1u);
}

// What the question shows is what runs: a command ends at its first line end (or NUL), where
// the shell would have run the rest as further commands.
TEST(Launcher, ACommandEndsAtItsFirstLineEnd)
{
    // The length 18 is needed for the last command (8 characters, the NUL, then 9), since a string
    // built from the bare literal would stop at the NUL.
    for (const std::string& command :
         {std::string("echo one\ntouch two"), std::string("echo one\r\ntouch two"), std::string("echo one\0touch two", 18)}) {
        SCOPED_TRACE(command);
        LauncherRun lr;
        lr.platform().answer('y');
        run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, command);
        EXPECT_EQ(lr.platform().presented_row(11).substr(13, 20), "echo one            ");
        ASSERT_EQ(lr.platform().children_run().size(), 1u);
        EXPECT_EQ(lr.platform().children_run()[0].arguments, (std::vector<std::string>{"-c", "echo one"}));
    }
}

TEST(Launcher, LongCommandIsShownWhole)
{
    LauncherRun lr;
    std::string command;
    // Rows hold 54 characters and the alphabet repeats after 26, so each row starts two letters
    // further on than the one above: a, c, e and so on. A lost or swapped row therefore cannot go
    // unnoticed.
    for (int i = 0; command.size() < 255; ++i)
        command += static_cast<char>('a' + i % 26);
    command.resize(255);
    lr.platform().answer('n');
    run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, command);
    std::string shown;
    // 255 characters fill four rows of 54 and 39 places of a fifth, which moves the question from
    // row 12 down to row 16.
    for (int row = 11; row <= 15; ++row)
        shown += lr.platform().presented_row(row).substr(13, 54);
    EXPECT_EQ(shown.substr(0, 255), command);
    EXPECT_EQ(lr.platform().presented_row(16).substr(13, 24), "Run this program (y/n) ?");
}

TEST(Launcher, DirectoryAndColoursComeBackWhateverTheChildDid)
{
    LauncherRun lr;
    const fs::path start = fs::current_path();
    fs::create_directory(lr.run.dir.path() / "elsewhere");
    lr.r().screen.set_console_attribute(0x1E);
    // The callback runs in the test's own process, so its change of directory is a real one that
    // run_program has to undo.
    lr.platform().child_action = [&](const ScriptedPlatform::ChildRun&) {
        fs::current_path(lr.run.dir.path() / "elsewhere");
        lr.r().screen.set_console_attribute(0x4F);
        lr.r().screen.show_cursor();
        // A failing exit status must not skip the restoring.
        return 3;
    };
    lr.platform().answer('y');
    run_program(lr.r().screen, lr.r().heap, lr.r().swap_hooks, "cd elsewhere");
    EXPECT_EQ(fs::current_path(), start);
    EXPECT_EQ(lr.r().screen.console_attribute(), 0x1E);
    EXPECT_FALSE(lr.r().screen.cursor().visible);
}

TEST(Launcher, DirectoryThatCannotBeChangedBackEndsThroughTheReport)
{
    LauncherRun lr;
    const fs::path gone = lr.run.dir.path() / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    lr.platform().child_action = [&](const ScriptedPlatform::ChildRun&) {
        fs::current_path(lr.run.dir.path());
        fs::remove(gone);
        return 0;
    };
    lr.platform().answer('y').key('x');
    // The call goes through the harness's run so that the failure ends in an exit code and a drawn
    // report, which can be checked, rather than in the test itself.
    const int code = lr.run.run([](Reader& r) { run_program(r.screen, r.heap, r.swap_hooks, "rmdir ../gone"); });
    EXPECT_EQ(code, 1);
    EXPECT_NE(lr.platform().presented_row(19).find("Abnormal exit: - Error: 2"), std::string::npos)
        << lr.platform().presented_row(19);
    EXPECT_EQ(lr.r().end_note, gone.string() + ": File not found"); // told on standard error
    EXPECT_FALSE(fs::exists(lr.swap_name(1)));
}

TEST(Launcher, TerminationDuringAProgramEndsTheRunAfterIt)
{
    // The exit program reads no key afterwards: the noted signal must still end the run
    // with its own exit code, the swap file gone.
    pack::BookSource b;
    b.header.exit_program = "sleep 120";
    for (int i = 1; i <= 2; ++i)
        b.chapters.push_back(chapter("Chapter " + std::to_string(i), {"text"}));
    HeadlessRun run(b, "1");
    // This test builds its HeadlessRun directly and names the temporary directory itself, so that
    // the swap file lands where the checks look.
    run.platform.environment_variables["TMPDIR"] = run.dir.path().string();
    run.platform.key(key::esc).answer('y');
    bool swap_file_during_run = false;
    run.platform.child_action = [&](const ScriptedPlatform::ChildRun&) {
        swap_file_during_run = fs::exists(run.dir.file(".~kvtemp.001"));
        // Signal 15 is noted only once the child has ended; 128 + 15 = 143 is the usual shell form
        // of that exit code, expected from the whole run below.
        run.platform.termination_after_child = 15;
        return 128 + 15;
    };
    EXPECT_EQ(run.run(run_sequence), 128 + 15);
    ASSERT_EQ(run.platform.children_run().size(), 1u);
    EXPECT_EQ(run.platform.children_run()[0].arguments.back(), "sleep 120");
    EXPECT_GE(run.platform.restore_video_count(), 1);
    EXPECT_TRUE(swap_file_during_run);
    for (int n = 1; n <= 9; ++n)
        EXPECT_FALSE(fs::exists(run.dir.file(".~kvtemp.00" + std::to_string(n))));
}
