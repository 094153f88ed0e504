// octavo-pack preview: the book built into a temporary file, opened in this terminal, and
// removed when the reader ends, however it ends.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pack/commands.h"

namespace octavo::pack {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t child_pid = 0;
volatile std::sig_atomic_t ending_signal = 0;

// SIGTERM and SIGHUP end the preview: the reader gets them too, and the file goes after it.
void pass_on(int signal)
{
    ending_signal = signal;
    if (child_pid > 0)
        ::kill(child_pid, signal);
}

// The book's name: the directory's, so that its positions file is the one the built book
// of that name would keep. Without a current directory ("mybook" from a removed one) the
// name is the one given.
std::string book_name(const std::string& source_dir)
{
    std::error_code ec;
    fs::path path = fs::absolute(source_dir, ec);
    if (!ec)
        path = fs::weakly_canonical(path, ec);
    if (ec)
        path = fs::path(source_dir).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path(); // "mybook/"
    const std::string name = path.filename().string();
    return name.empty() || name == "." || name == ".." ? "book" : name;
}

// $TMPDIR, an empty one being none, else /tmp.
std::string temporary_directory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

} // namespace

int run_preview(const std::string& source_dir, const std::optional<std::string>& chapter,
                const std::optional<std::string>& reader, const BuildOptions& options, std::ostream& err)
{
    const std::string temporary = temporary_directory();
    std::string scratch = (fs::path(temporary) / "octavo-preview-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) {
        const std::string reason = std::strerror(errno);
        err << "octavo-pack: cannot make a temporary directory in " << shown_name(temporary) << ": " << reason << "\n";
        return 1;
    }
    const std::string book = (fs::path(scratch) / book_name(source_dir)).string();
    const auto clean_up = [&] {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    };
    if (const int status = run_build(source_dir, book, reader, err, options); status != 0) {
        clean_up();
        return status;
    }
    // The umask gave the book its mode, which may not let us run it; the directory is ours alone.
    ::chmod(book.c_str(), S_IRWXU);

    // Ctrl-C and Ctrl-\ belong to the reader, which the terminal sends them to as well.
    struct sigaction ignore{}, forward{}, old_int{}, old_quit{}, old_term{}, old_hup{};
    ignore.sa_handler = SIG_IGN;
    forward.sa_handler = pass_on;
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    ::sigaction(SIGTERM, &forward, &old_term);
    ::sigaction(SIGHUP, &forward, &old_hup);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        ::sigaction(SIGTERM, &old_term, nullptr);
        ::sigaction(SIGHUP, &old_hup, nullptr);
        if (chapter)
            ::execl(book.c_str(), book.c_str(), chapter->c_str(), static_cast<char*>(nullptr));
        else
            ::execl(book.c_str(), book.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (pid > 0) {
        child_pid = pid;
        if (ending_signal != 0)
            ::kill(pid, ending_signal);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        child_pid = 0;
    }
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    ::sigaction(SIGTERM, &old_term, nullptr);
    ::sigaction(SIGHUP, &old_hup, nullptr);
    clean_up();
    if (pid < 0) {
        err << "octavo-pack: cannot start the reader\n";
        return 1;
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace octavo::pack
