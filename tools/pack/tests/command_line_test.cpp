// The octavo-pack program's command line: usage errors exit 2 with one line of usage.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>

#include "pack/binding.h"
#include "format/definition_records.h"
#include "support/book_fixtures.h"
#include "support/temp_dir.h"

using octavo::testing::TempDir;

namespace {

// Runs the real octavo-pack program through a shell and compares its exit status and its output
// with what a user should see. Each test passes an argument string to octavo_pack, often with
// shell text in front that sets a limit, a variable or the current directory for that run alone.
// The statuses keep three outcomes apart: 0 for success, 1 for a problem with the files or the
// system, 2 for a mistake on the command line. Files are made in a scratch directory, which is
// then checked for leftovers. The tests that need the real reader are built only where
// OCTAVO_READER_PATH is defined.
struct Run {
    int status;
    std::string output;   // standard output and error together
};

// `shell_before`: shell commands run first, in the same shell.
Run octavo_pack(const std::string& args, const std::string& shell_before = "")
{
    // The shell splits the arguments, so a test writes '' to pass an empty one. shell_before is
    // joined on as it stands and must end in a blank after a variable setting, or in "; " or "&& "
    // after a command. The redirection belongs to octavo-pack alone: errors of the commands in
    // front are not captured.
    const std::string command = shell_before + std::string(OCTAVO_PACK_PATH) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    // The status -1 stands for a run that never started and matches none of the expected statuses.
    Run run{-1, ""};
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    // The pipe is read to its end before pclose, which waits for the child: a child blocked on a
    // full pipe would never finish.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code, so it has to be unpacked. A shell ended by a
    // signal counts as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs a command under a limit of `mb` megabytes: of address space in a plain build; of
// resident memory under AddressSanitizer, which reserves terabytes of address space itself.
std::string memory_limit(int mb)
{
#ifdef __SANITIZE_ADDRESS__
    // The new option goes behind those already in the environment. The text ends in a blank, not a
    // semicolon, so the shell takes it as a variable setting for the command that follows.
    return "ASAN_OPTIONS=\"$ASAN_OPTIONS:hard_rss_limit_mb=" + std::to_string(mb) + "\" ";
#else
    // ulimit -v counts units of 1024 bytes: 400 becomes 400000 units, about 410 million bytes. The
    // limit holds for the rest of this shell and for the program it starts.
    return "ulimit -v " + std::to_string(mb * 1000) + "; ";
#endif
}

// Shown when no known command was given. The usage texts are compared in full, so a new command or
// option in the program has to be added here too.
const std::string all_commands =
    "Usage: octavo-pack build|check|new|preview|unpack|rebind|export ... (octavo-pack COMMAND --help tells more)\n";

const std::string build_usage =
    "Usage: octavo-pack build SOURCE_DIR -o BOOK [--reader PATH] [--strict] [--transliterate]\n";
const std::string rebind_usage =
    "Usage: octavo-pack rebind OLDBOOK NEWBOOK [--offset N] [--reader PATH] [--force]\n";

TEST(CommandLine, UsageErrorsSayWhatIsWrongAndHowToCallIt)
{
    struct Case {
        std::string args, output;
    };
    // The cases also fix which mistake wins and how it is named. An unknown option comes before a
    // missing or surplus argument: in "build src --ouptut book" neither the missing --output nor
    // the stray book is mentioned. An option without its value is named as it was typed, -o or
    // --output, while a repeated one goes by its long name even if one of the two was -o. The
    // offset 18446744073709551616 is 2 to the 64th, one more than 64 bits hold, and must be
    // refused rather than wrap to 0.
    const Case cases[] = {
        {"", "octavo-pack: no command given\n" + all_commands},
        {"frobnicate x", "octavo-pack: unknown command \"frobnicate\"\n" + all_commands},
        {"build src", "octavo-pack: --output is required\n" + build_usage},
        {"check a b", "octavo-pack: the following argument was not expected: b\n"
                      "Usage: octavo-pack check BOOK_OR_DIR [--strict] [--transliterate]\n"},
        {"unpack --bogus a b", "octavo-pack: unknown option \"--bogus\"\n"
                               "Usage: octavo-pack unpack BOOK DIR [--force]\n"},
        {"build --frob src -o x", "octavo-pack: unknown option \"--frob\"\n" + build_usage},
        {"build src -o x --frob --zap=1", "octavo-pack: unknown options \"--frob\", \"--zap\"\n" + build_usage},
        {"--frob", "octavo-pack: unknown option \"--frob\"\n" + all_commands},
        {"check a ''", "octavo-pack: the following argument was not expected: \"\" (an empty argument)\n"
                       "Usage: octavo-pack check BOOK_OR_DIR [--strict] [--transliterate]\n"},
        {"check a b c", "octavo-pack: the following arguments were not expected: b c\n"
                        "Usage: octavo-pack check BOOK_OR_DIR [--strict] [--transliterate]\n"},
        {"build src -o", "octavo-pack: -o needs a value (BOOK)\n" + build_usage},
        {"build src --output", "octavo-pack: --output needs a value (BOOK)\n" + build_usage},
        {"build src -o a --output b", "octavo-pack: --output is given more than once\n" + build_usage},
        {"unpack a b --force=maybe", "octavo-pack: --force takes no value\n"
                                     "Usage: octavo-pack unpack BOOK DIR [--force]\n"},
        {"rebind old new --offset 12abc", "octavo-pack: --offset: a number of bytes, 0 or more, not \"12abc\"\n" +
                                              rebind_usage},
        {"rebind old new --offset 18446744073709551616",
         "octavo-pack: --offset: a number of bytes, 0 or more, not \"18446744073709551616\"\n" + rebind_usage},
        {"rebind old", "octavo-pack: NEWBOOK is required\n"
                       "Usage: octavo-pack rebind OLDBOOK NEWBOOK [--offset N] [--reader PATH] [--force]\n"},
        {"rebind old new --offset -5", "octavo-pack: --offset: a number of bytes, 0 or more, not \"-5\"\n" +
                                           rebind_usage},
        {"export book -o out.txt --format pdf", "octavo-pack: --format: no such form \"pdf\": html, epub or txt\n"
                                                "Usage: octavo-pack export BOOK -o OUT [--format FORM]\n"},
        {"export book -o out.pdf", "octavo-pack: the form is not known from the name out.pdf: end it in .html, "
                                   ".epub or .txt, or give --format\n"
                                   "Usage: octavo-pack export BOOK -o OUT [--format FORM]\n"},
        {"new", "octavo-pack: DIR is required\nUsage: octavo-pack new DIR\n"},
        // A misspelt option is the mistake, not the option it leaves missing.
        {"build src --ouptut book", "octavo-pack: unknown option \"--ouptut\"\n" + build_usage},
        {"build --frob", "octavo-pack: unknown option \"--frob\"\n" + build_usage},
        {"new --frob", "octavo-pack: unknown option \"--frob\"\nUsage: octavo-pack new DIR\n"},
        {"export book --out x.html", "octavo-pack: unknown option \"--out\"\n"
                                     "Usage: octavo-pack export BOOK -o OUT [--format FORM]\n"},
        {"preview", "octavo-pack: SOURCE_DIR is required\n"
                    "Usage: octavo-pack preview SOURCE_DIR [CHAPTER] [--reader PATH] [--strict] [--transliterate]\n"},
    };
    for (const auto& c : cases) {
        const auto run = octavo_pack(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        // The whole output is compared, so an additional line of any kind fails the case.
        EXPECT_EQ(run.output, c.output) << c.args;
    }
}

TEST(CommandLine, HelpAndVersionAreNoErrors)
{
    EXPECT_EQ(octavo_pack("--version").status, 0);
    const auto help = octavo_pack("build --help");
    EXPECT_EQ(help.status, 0);
    // Only one option is looked for, which leaves the rest of the help text free to change.
    EXPECT_NE(help.output.find("--transliterate"), std::string::npos);
}

TEST(CommandLine, ProblemsExitOne)
{
    TempDir dir;
    // The misspelt key stands at the start of the second line, hence the position 2:1 in the
    // message. The command line itself is in order, so the status is 1 and no usage line follows.
    dir.write("src/book.toml", "[[chapter]]\ntitel = \"One\"\nfile = \"one.txt\"\n");
    dir.write("src/one.txt", "a\n");
    const auto run = octavo_pack("build " + dir.file("src") + " -o " + dir.file("book"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "octavo-pack: " + dir.file("src/book.toml") +
                              ":2:1: unknown field \"titel\" in [[chapter]]; did you mean \"title\"?\n");
}

TEST(CommandLine, AFileSizeLimitIsAWriteErrorThatLeavesNothingBehind)
{
    TempDir dir;
    // 512-byte blocks: the manifest, the reader and the book are all larger.
    const std::string limit = "ulimit -f 1; ";
    const auto made = octavo_pack("new " + dir.file("fresh"), limit);
    // A write past the limit raises SIGXFSZ, which by default ends the process. Status 1 and the
    // system's error text show that the program outlives it and reports the failed write.
    EXPECT_EQ(made.status, 1) << made.output;
    EXPECT_NE(made.output.find("File too large"), std::string::npos) << made.output;
    // The directory that the command made must go too, not only the files in it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("fresh")));

#ifdef OCTAVO_READER_PATH
    // The sources are made without the limit, so that the build is what fails.
    ASSERT_EQ(octavo_pack("new " + dir.file("src")).status, 0);
    const auto built = octavo_pack("build " + dir.file("src") + " -o " + dir.file("out/book") +
                                   " --reader " + OCTAVO_READER_PATH, "mkdir " + dir.file("out") + " && " + limit);
    EXPECT_EQ(built.status, 1) << built.output;
    EXPECT_NE(built.output.find("File too large"), std::string::npos) << built.output;
    // The directory was made for the book alone, so a temporary file beside the output would show
    // here as well. is_empty throws if the directory is missing.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
#endif
}

// 250 chapters share one coded text of 65535 line ends, and 1500 definitions another: a
// book of 200 KB that claims tens of millions of lines. Read as the reader reads it, it
// takes a few megabytes whatever the command.
TEST(CommandLine, ABookThatClaimsMillionsOfLinesIsReadInLittleMemory)
{
    using namespace octavo;
    const std::vector<uint8_t> line_ends(65535, 0x00);
    const CodeTable table{line_end, ' ', 'e', 't', 'a', 'o', 'i', 'n', 's', 'h', 'r', 'd', 'l', 'c', 'u'};
    // The place in the file of the first text: behind the program, the 13 bytes of the prefix (one
    // byte and three 32-bit numbers) and the book header. It must follow any change in that
    // layout, or the chapters would point at other bytes.
    const uint32_t shared_text = octavo::testing::small_program().size() + 13 + book_header_size;
    pack::BookSource book;
    for (int i = 0; i < max_chapters; ++i) {
        auto c = octavo::testing::chapter("C" + std::to_string(i + 1), {});
        c.code_table = table;
        // Only the first chapter brings the bytes. The others add nothing to the file, yet their
        // offset and length claim the same 65535 bytes.
        c.coded = i == 0 ? line_ends : std::vector<uint8_t>{};
        c.text_offset = shared_text;
        c.text_length = 65535;
        book.chapters.push_back(c);
    }
    pack::DefinitionsSource definitions;
    definitions.code_table = table;
    for (int k = 0; k < max_definitions; ++k) {
        pack::DefinitionSource d;
        d.word = "w";
        d.coded = k == 0 ? line_ends : std::vector<uint8_t>{};
        // Unlike shared_text, this offset has no program size in it: it counts from the start of
        // the definitions and points just behind their header and the table of all 1500 entries.
        d.coded_offset = definitions_header_size + max_definitions * definition_entry_size;
        d.coded_size = 65535;
        d.definition_lines = 19;
        d.definition_width = 80;
        definitions.entries.push_back(d);
    }
    book.definitions = definitions;
    TempDir dir;
    // The book is bound directly from the structures, since it breaks limits that the check below
    // complains about.
    octavo::testing::write_file(dir.file("book"), pack::bind_book(octavo::testing::small_program(), book));

    // Even at one line a byte, 1750 texts of 65535 bytes make about 115 million lines. At 4 bytes
    // for each, holding them all would pass 400 MB, so a command that expands every text before
    // cutting it fails here.
    const std::string limit = memory_limit(400);
    const auto checked = octavo_pack("check " + dir.file("book"), limit);
    EXPECT_EQ(checked.status, 1);
    // The expected count is above the 65535 coded bytes, so a byte of this text gives more than
    // one line.
    EXPECT_NE(checked.output.find(": chapter 250 (C250): the text has 100000 lines (at most 790)\n"),
              std::string::npos)
        << checked.output.substr(0, 2000);
    EXPECT_NE(checked.output.find(": definition 1500 (w): coded_size is 65535 (at most 2000)\n"), std::string::npos);
    // check calls the book faulty, but these commands must still succeed on it, with each text cut
    // to what the reader shows.
    for (const std::string& command : {"export " + dir.file("book") + " -o " + dir.file("book.txt"),
                                      "export " + dir.file("book") + " -o " + dir.file("book.html"),
                                      "unpack --force " + dir.file("book") + " " + dir.file("src")}) {
        const auto run = octavo_pack(command, limit);
        EXPECT_EQ(run.status, 0) << command << ": " << run.output.substr(0, 2000);
    }
    // Each chapter as the reader shows it: 790 empty lines.
    EXPECT_EQ(std::filesystem::file_size(dir.file("src/250-c250.txt")), 790u);
    // 250 chapters of 790 empty lines come to 197500 bytes, which leaves ample room below 1 MiB
    // for the headings and the definitions. Uncut texts would go far beyond it.
    EXPECT_LT(std::filesystem::file_size(dir.file("book.txt")), 1u << 20);
}

TEST(CommandLine, RunningOutOfMemoryIsAMessageAndStatusOne)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reports a failed allocation and ends the run itself";
#endif
    TempDir dir;
    // 200 MB of nothing, read whole, under a limit of 150 MB.
    std::filesystem::resize_file((std::ofstream(dir.file("big")), dir.file("big")), 200u << 20);
    // The file is 200 * 1048576 = 209715200 bytes of zeros and the limit 150000 * 1024 =
    // 153600000, so memory for the whole file cannot be had. The program must turn that failure
    // into a message instead of ending in an abort.
    const auto run = octavo_pack("check " + dir.file("big"), memory_limit(150));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "octavo-pack: out of memory: the book or its sources need more than the system gives\n");
}

#ifdef OCTAVO_READER_PATH
// The reader writes the book as text when its output is no terminal, as it is here: what
// shows that the preview opened it.
TEST(CommandLine, PreviewTakesTmpdirOrElseTmpAndTellsWhyItCannot)
{
    TempDir dir;
    ASSERT_EQ(octavo_pack("new " + dir.file("src")).status, 0);
    dir.write("afile", "x");
    // A sentence from the sources that the new command writes. It has to change together with
    // them.
    const std::string opened = "Welcome to your new book.";
    struct Case {
        const char* what;
        std::string shell_before, source;
        int status;
        std::string output;   // the whole of it on a refusal, else a part of the book
    };
    // Umask 177 leaves new files and directories at most mode 0600, without the owner's execute
    // bit, so the preview must set that bit itself to run the book. In the last case the current
    // directory has been removed: asking for its path fails, but ../src can still be reached from
    // it.
    const Case cases[] = {
        {"TMPDIR a directory", "TMPDIR=" + dir.file("tmp") + " ", dir.file("src"), 0, opened},
        {"TMPDIR empty is /tmp", "TMPDIR= ", dir.file("src"), 0, opened},
        {"TMPDIR a missing directory", "TMPDIR=" + dir.file("missing") + " ", dir.file("src"), 1,
         "octavo-pack: cannot make a temporary directory in " + dir.file("missing") +
             ": No such file or directory\n"},
        {"TMPDIR a file", "TMPDIR=" + dir.file("afile") + " ", dir.file("src"), 1,
         "octavo-pack: cannot make a temporary directory in " + dir.file("afile") + ": Not a directory\n"},
        {"a umask that leaves no one the book to run", "umask 177; TMPDIR=" + dir.file("tmp") + " ",
         dir.file("src"), 0, opened},
        {"from a current directory that is gone",
         "cd " + dir.path().string() + " && mkdir gone && cd gone && rmdir ../gone && ", "../src", 0, opened},
    };
    // The directory must exist before the first run. The one named missing is never made.
    std::filesystem::create_directory(dir.file("tmp"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // XDG_STATE_HOME keeps what the reader remembers between runs inside the scratch directory
        // instead of the user's home. It is exported as a command of its own because shell_before
        // may start with another command, such as umask or cd.
        const auto run = octavo_pack("preview " + c.source + " --reader " + OCTAVO_READER_PATH,
                                     "export XDG_STATE_HOME=" + dir.file("state") + "; " + c.shell_before);
        EXPECT_EQ(run.status, c.status) << run.output;
        if (c.status == 0)
            EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        else
            EXPECT_EQ(run.output, c.output);
    }
    // The previews that ran with this TMPDIR must have removed their temporary directories.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp")));
    // An empty name is no directory, even where the current one holds a book: a mistake of
    // the command line, as for every command.
    std::filesystem::create_directory(dir.file("here"));
    // This makes the current directory a valid source, so a command that took the empty name for
    // the current directory would not fail as it should.
    std::ofstream(dir.file("here/book.toml")) << "[[chapter]]\nfile = \"one.txt\"\n";
    std::ofstream(dir.file("here/one.txt")) << "a\n";
    for (const std::string command : {"preview ''", "build '' -o book", "check ''", "unpack book ''", "new ''"}) {
        // The book that unpack is given does not exist here either. Status 2 shows that the empty
        // name is noticed before any file is opened.
        const auto unnamed = octavo_pack(command, "cd " + dir.file("here") + "; ");
        EXPECT_EQ(unnamed.status, 2) << command;
        EXPECT_TRUE(unnamed.output.starts_with("octavo-pack: ")) << unnamed.output;
        // Only the end of the message is compared, because the argument it names differs from
        // command to command.
        EXPECT_NE(unnamed.output.find(" is empty\nUsage: "), std::string::npos) << unnamed.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("here/book")));
}
#endif

} // namespace
