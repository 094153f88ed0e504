// What build, export and rebind write: never one of their own inputs, however it is named,
// and only a regular file, or the regular file that a symbolic link leads to; and no
// temporary file left by a signal that ends the process.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pack/commands.h"
#include "pack/output_file.h"
#include "pack/reader_file.h"
#include "support/book_fixtures.h"
#include "support/temp_dir.h"

using namespace octavo::pack;
using namespace octavo::testing;
namespace fs = std::filesystem;

namespace {

// Sources naming every kind of input, a reader of their own, a book built from them and a
// DOS book, all in one directory.
struct Inputs {
    TempDir dir;

    // The order matters: run_build reads the sources and the reader, so these are written before
    // it. Its result goes through EXPECT_EQ because the ASSERT_ macros return from the function
    // they stand in, which a constructor does not allow.
    Inputs()
    {
        // Names four inputs of build: the font, two chapter texts and the definitions. With the
        // manifest itself and the reader, that makes six files the output may collide with.
        dir.write("src/book.toml", "[book]\nfont = \"font.bin\"\n"
                                   "[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n"
                                   "[[chapter]]\ntitle = \"Two\"\nfile = \"two.txt\"\n"
                                   "[definitions]\nfile = \"defs.txt\"\n");
        dir.write("src/one.txt", "A |word|.\n");
        dir.write("src/two.txt", "Two.\n");
        dir.write("src/defs.txt", "== word\nDefined.\n");
        dir.write("src/font.bin", std::string(4096, '\x18'));
        write_file(reader(), small_program());
        std::ostringstream err;
        EXPECT_EQ(run_build(dir.file("src"), dir.file("book"), reader(), err), 0) << err.str();
        BookSource old;
        old.chapters.push_back(chapter("Old", {"From DOS."}));
        write_file(dir.file("OLD.EXE"), dos_book(old, 3000));
    }

    std::string reader() const { return dir.file("reader"); }

    // Every regular file by its path with its bytes' hash, every link with where it leads:
    // what a refused command must leave as it was.
    std::map<std::string, std::string> files() const
    {
        // Ordered by path, so two snapshots compare equal whatever order the directory is walked
        // in.
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
            // Asked before is_regular_file, which follows links: the other way round, a link to a
            // file would be recorded by the file's hash, and a link replaced by a plain copy would
            // go unnoticed.
            if (e.is_symlink()) {
                all[e.path().string()] = "link to " + fs::read_symlink(e.path()).string();
            } else if (e.is_regular_file()) {
                // Directories, FIFOs and sockets match neither test and are left out of the
                // snapshot; reading a FIFO here could wait for a writer.
                const auto bytes = read_file(e.path().string());
                all[e.path().string()] =
                    std::to_string(std::hash<std::string>{}(std::string(bytes.begin(), bytes.end())));
            }
        }
        return all;
    }
};

using Command = std::function<int(const Inputs& in, const std::string& output, std::ostream& err)>;

// build, export_text and rebind give the three commands one signature, Command, so that a table
// row can name the command it runs.
int build(const Inputs& in, const std::string& output, std::ostream& err)
{
    return run_build(in.dir.file("src"), output, in.reader(), err);
}

int export_text(const Inputs& in, const std::string& output, std::ostream& err)
{
    return run_export(in.dir.file("book"), output, "txt", err);
}

int rebind(const Inputs& in, const std::string& output, std::ostream& err)
{
    return run_rebind(in.dir.file("OLD.EXE"), output, std::nullopt, in.reader(), false, err);
}

TEST(Output, NeverOneOfTheCommandsOwnInputs)
{
    struct Case {
        const char* what;
        Command run;
        std::string output;       // in the directory
        // The part after the last blank is the path from the directory; the test puts the
        // directory in front of it, so this path must hold no blank.
        std::string input;        // the input that it is, as the command names it
        std::string link_to = {}; // when not empty, `output` is made a link to this
        bool hard_link = false;
    };
    const Case cases[] = {
        {"build over the manifest", build, "src/book.toml", "the manifest src/book.toml"},
        {"build over a chapter, named otherwise", build, "src/../src/./two.txt", "the text of chapter 2 src/two.txt"},
        {"build over the definitions through a link", build, "link", "the definitions file src/defs.txt",
         "src/defs.txt"},
        {"build over the font through a hard link", build, "font-too", "the font src/font.bin", "src/font.bin", true},
        {"build over the reader", build, "reader", "the reader reader"},
        {"export over the book", export_text, "./book", "the book book"},
        {"rebind over the old book", rebind, "OLD.EXE", "the old book OLD.EXE"},
        {"rebind over the reader through a link", rebind, "new", "the reader reader", "reader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs in;
        const std::string output = in.dir.file(c.output);
        // A hard link has no target to follow: both names are one file, so a comparison of paths
        // cannot tell that the output is the font.
        if (c.hard_link)
            fs::create_hard_link(in.dir.file(c.link_to), output);
        else if (!c.link_to.empty())
            fs::create_symlink(in.dir.file(c.link_to), output);
        const auto before = in.files();
        std::ostringstream err;
        EXPECT_EQ(c.run(in, output, err), 1);
        std::string input = c.input;
        // "the text of chapter 2 src/two.txt" has its last blank before src, so it becomes the
        // same words followed by the directory, a slash and src/two.txt.
        input.insert(input.rfind(' ') + 1, in.dir.path().string() + "/");
        EXPECT_EQ(err.str(), "octavo-pack: " + output + ": the output is " + input +
                                 ", which this command reads; nothing written\n");
        EXPECT_EQ(in.files(), before);
    }
}

TEST(Output, AnEarlierOutputBesideTheInputsIsWrittenAgain)
{
    for (const auto& [what, run] : {std::pair<const char*, Command>{"build", build}, {"export", export_text},
                                    {"rebind", rebind}}) {
        SCOPED_TRACE(what);
        const Inputs in;
        const std::string output = in.dir.file("src/out");
        in.dir.write("src/out", "earlier");
        std::ostringstream err;
        EXPECT_EQ(run(in, output, err), 0) << err.str();
        EXPECT_EQ(run(in, output, err), 0) << err.str();
        ASSERT_EQ(run(in, in.dir.file("fresh"), err), 0) << err.str();
        // Equal bytes show that nothing of the earlier output is left behind and that writing
        // again changes nothing.
        EXPECT_EQ(read_file(output), read_file(in.dir.file("fresh")));
    }
}

// The umask of the process while it lives.
class Umask {
public:
    // ::umask sets the mask and returns the one it replaces; there is no call that merely reads
    // it, so setting and saving are one step.
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t before_;
};

// "0755": modes compared as they are written.
std::string octal(mode_t mode)
{
    std::ostringstream s;
    // Keeps the permission, set-id and sticky bits and drops the file type: a regular file's
    // 0100755 becomes "0755".
    s << '0' << std::oct << (mode & 07777);
    return s.str();
}

std::string mode_of(const std::string& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return octal(st.st_mode);
}

// As a compiler's: a book 0777 less the umask, any other file 0666, a directory 0777; an
// earlier output's mode counts for nothing.
TEST(Output, ModesAreTheUmasksLessWhatAFileOfItsKindMayHave)
{
    enum class Kind { program, file, directory };
    struct Case {
        const char* what;
        Command run;
        Kind kind;
        mode_t earlier_output = 0; // when not 0, the output exists with this mode
    };
    const auto export_as = [](const char* form) {
        return [form](const Inputs& in, const std::string& output, std::ostream& err) {
            return run_export(in.dir.file("book"), output, form, err);
        };
    };
    const Case cases[] = {
        {"build", build, Kind::program},
        {"build over a file of mode 600", build, Kind::program, 0600},
        {"rebind", rebind, Kind::program},
        {"export as text", export_text, Kind::file},
        {"export as a web page over a file of mode 755", export_as("html"), Kind::file, 0755},
        {"export as EPUB", export_as("epub"), Kind::file},
        {"unpack", [](const Inputs& in, const std::string& output,
                      std::ostream& err) { return run_unpack(in.dir.file("book"), output, false, err); },
         Kind::directory},
        {"new", [](const Inputs&, const std::string& output, std::ostream& err) { return run_new(output, err); },
         Kind::directory},
    };
    for (const mode_t mask : {0022, 0077, 0002, 0027, 0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", umask " + octal(mask));
            const Inputs in;
            const std::string output = in.dir.file("out");
            if (c.earlier_output != 0) {
                in.dir.write("out", "earlier");
                fs::permissions(output, static_cast<fs::perms>(c.earlier_output));
            }
            std::ostringstream err;
            {
                // Holds for the command alone: the inputs are made before it and the checks run
                // after it under the process's own mask. A failed ASSERT_EQ returns through the
                // destructor, so the mask is put back then too.
                const Umask umask(mask);
                ASSERT_EQ(c.run(in, output, err), 0) << err.str();
            }
            // With umask 0027 a file gets 0666 less 0027, that is 0640, and a program or directory
            // 0750.
            const std::string file_mode = octal(0666 & ~mask), program_mode = octal(0777 & ~mask);
            if (c.kind != Kind::directory) {
                EXPECT_EQ(mode_of(output), c.kind == Kind::program ? program_mode : file_mode);
                continue;
            }
            EXPECT_EQ(mode_of(output), program_mode);
            // An empty directory would let the loop below pass without checking a file.
            ASSERT_FALSE(fs::is_empty(output));
            for (const auto& e : fs::directory_iterator(output))
                EXPECT_EQ(mode_of(e.path().string()), file_mode) << e.path();
        }
    }
}

// Makes a Unix socket file at `path`, as a server leaves one.
void make_socket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating zero: copy writes none, and the zeroed address
    // supplies it.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // bind makes the file; closing the descriptor does not remove it, so the socket file stays for
    // the test to find.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(Output, WhatIsNoRegularFileIsRefusedAndLeftAsItIs)
{
    struct Case {
        const char* what;
        Command run;
        std::function<void(const std::string& path)> make;
        std::string reason;
    };
    // The target is captured by value, as the lambda outlives this call. A relative target such as
    // "src" is resolved from the link's own directory, here that of the inputs.
    const auto link_to = [](std::string target) {
        return [target](const std::string& path) { fs::create_symlink(target, path); };
    };
    const Case cases[] = {
        {"a directory", build, [](auto& p) { fs::create_directory(p); }, "is a directory, not a file"},
        {"a FIFO", build, [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a FIFO, not a file"},
        {"a socket", build, make_socket, "is a socket, not a file"},
        {"a link to a device", build, link_to("/dev/null"), "is a symbolic link to a character device, not to a file"},
        {"a link to a directory", build, link_to("src"), "is a symbolic link to a directory, not to a file"},
        {"a link to nothing", build, link_to("missing"), "is a symbolic link to no file: No such file or directory"},
        {"export to a FIFO", export_text, [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "is a FIFO, not a file"},
        {"rebind to a link to a device", rebind, link_to("/dev/null"),
         "is a symbolic link to a character device, not to a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs in;
        const std::string output = in.dir.file("out");
        c.make(output);
        struct stat before{};
        // lstat looks at the link and not at what it leads to, so it works for the link to nothing
        // as well. It also stops the case when make failed: an ASSERT_ inside make returns from
        // make alone.
        ASSERT_EQ(::lstat(output.c_str(), &before), 0);
        const auto files = in.files();
        std::ostringstream err;
        EXPECT_EQ(c.run(in, output, err), 1);
        EXPECT_EQ(err.str(), "octavo-pack: cannot write " + output + ": " + c.reason + "\n");
        struct stat after{};
        ASSERT_EQ(::lstat(output.c_str(), &after), 0);
        // files() leaves out directories, FIFOs and sockets, so the output is compared here by
        // itself: a file renamed over it would show as another inode, and as another type in
        // st_mode.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(in.files(), files); // no temporary file left either
    }
}

TEST(Output, ALinkToARegularFileWritesTheFileAndStaysALink)
{
    for (const auto& [what, run] : {std::pair<const char*, Command>{"build", build}, {"export", export_text},
                                    {"rebind", rebind}}) {
        SCOPED_TRACE(what);
        const Inputs in;
        // The file lies in a directory of its own, so that a temporary file left beside it can be
        // counted there.
        in.dir.write("elsewhere/earlier", "earlier");
        fs::create_symlink("elsewhere/earlier", in.dir.file("out"));
        std::ostringstream err;
        ASSERT_EQ(run(in, in.dir.file("out"), err), 0) << err.str();
        ASSERT_EQ(run(in, in.dir.file("fresh"), err), 0) << err.str();
        // Renaming a new file over "out" itself would turn the link into a regular file and leave
        // elsewhere/earlier as it was.
        EXPECT_TRUE(fs::is_symlink(in.dir.file("out")));
        EXPECT_EQ(fs::read_symlink(in.dir.file("out")), "elsewhere/earlier");
        EXPECT_EQ(read_file(in.dir.file("elsewhere/earlier")), read_file(in.dir.file("fresh")));
        EXPECT_EQ(std::distance(fs::directory_iterator(in.dir.file("elsewhere")), fs::directory_iterator()), 1);
    }
}

TEST(Output, ASignalThatEndsTheProcessTakesTheTemporaryFileWithIt)
{
    // Where the signal is raised: inside the scope of RemovedOnSignal, after that scope, or inside
    // it with the signal set to be ignored beforehand.
    enum class When { while_it_lives, after_it_ends, ignored };
    struct Case {
        int signal;
        When when;
        bool file_left;
        int ended_by;      // the child's signal, or 0 for a normal exit
    };
    const Case cases[] = {
        {SIGINT, When::while_it_lives, false, SIGINT},
        {SIGTERM, When::while_it_lives, false, SIGTERM},
        {SIGHUP, When::while_it_lives, false, SIGHUP},
        {SIGTERM, When::after_it_ends, true, SIGTERM},
        {SIGHUP, When::ignored, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "signal " << c.signal << ", case " << static_cast<int>(c.when));
        TempDir dir;
        const std::string temp = dir.file(".book.tmp123456");
        dir.write(".book.tmp123456", "half a book");
        // The signal is to end a process, so a child raises it and the test goes on to read how it
        // ended. The child reports by its wait status alone and leaves by _exit, which skips the
        // parent's exit handlers and buffered output.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Ignored before RemovedOnSignal is made, as a process started under nohup finds
            // SIGHUP: the signal must then neither end the process nor remove the file.
            if (c.when == When::ignored)
                std::signal(c.signal, SIG_IGN);
            {
                const RemovedOnSignal removed(temp);
                if (c.when != When::after_it_ends)
                    std::raise(c.signal);
            }
            // The scope has ended, so SIGTERM ends the process in its default way and the file
            // stays.
            if (c.when == When::after_it_ends)
                std::raise(c.signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (c.ended_by != 0) {
            // The child must die of the signal itself and not exit with a code after clean-up, so
            // that whoever waits for it sees the signal.
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.ended_by);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_EQ(fs::exists(temp), c.file_left);
    }
}

} // namespace
