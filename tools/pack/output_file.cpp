// Temporary file and rename.
#include "pack/output_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pack/problems.h"
#include "pack/source_file.h"

namespace octavo::pack {

namespace fs = std::filesystem;

bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, bool executable,
                           std::string& error)
{
    const std::span<const uint8_t> parts[] = {bytes};
    return write_file_atomically(path, parts, executable, error);
}

namespace {

std::string cannot_write(const std::string& path) { return "cannot write " + shown_name(path) + ": "; }

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads: set only while the ending signals are held back or not handled.
char removed_path[PATH_MAX];
volatile std::sig_atomic_t removal_armed = 0;
struct sigaction actions_before[std::size(ending_signals)];
int handler_users = 0; // the handler stays while a temporary file or a run of new names needs it

// A name that a run of writes has made, and how unlinkat removes it.
struct MadeName {
    const char* path;
    int unlink_flags;
};
// The first `made_count` of `made_names` exist because of this run; the handler removes them, the
// last first. The table is prepared before the first of them is made and only counted afterwards.
const MadeName* made_names = nullptr;
volatile std::sig_atomic_t made_count = 0;

// Async-signal-safe: unlinkat only. A directory goes only while empty.
void remove_made_names()
{
    for (std::sig_atomic_t i = made_count; i > 0; --i)
        ::unlinkat(AT_FDCWD, made_names[i - 1].path, made_names[i - 1].unlink_flags);
}

sigset_t ending_set()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int s : ending_signals)
        ::sigaddset(&set, s);
    return set;
}

// Only async-signal-safe calls: unlink, unlinkat, sigaction, raise.
void remove_and_end(int signal)
{
    const int saved_errno = errno;
    if (removal_armed)
        ::unlink(removed_path);
    remove_made_names(); // after the temporary file, which may lie in a directory made here
    for (size_t i = 0; i < std::size(ending_signals); ++i)
        if (ending_signals[i] == signal)
            ::sigaction(signal, &actions_before[i], nullptr);
    ::raise(signal); // taken when the handler returns, by the action from before: the default ends the process
    errno = saved_errno;
}

// Holds the ending signals back while a temporary file appears or goes, so that none comes
// between the file and its handler.
class EndingSignalsHeld {
public:
    EndingSignalsHeld()
    {
        const sigset_t set = ending_set();
        ::pthread_sigmask(SIG_BLOCK, &set, &before_);
    }
    ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};

// The file that writing `path` replaces: `path` itself when it is a regular file or none,
// the regular file that a symbolic link there leads to; nothing, with `error`, for
// anything else, which a rename would replace (a device, a FIFO) or fail on.
std::optional<fs::path> file_to_replace(const std::string& path, std::string& error)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return fs::path(path); // a new file, or a reason that creating it will tell
    if (!S_ISLNK(st.st_mode)) {
        error = cannot_write(path) + "is " + file_type_name(st.st_mode) + ", not a file";
        return std::nullopt;
    }
    if (::stat(path.c_str(), &st) != 0) {
        error = cannot_write(path) + "is a symbolic link to no file: " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = cannot_write(path) + "is a symbolic link to " + file_type_name(st.st_mode) + ", not to a file";
        return std::nullopt;
    }
    std::error_code ec;
    auto target = fs::canonical(path, ec);
    if (ec) {
        error = cannot_write(path) + ec.message();
        return std::nullopt;
    }
    return target;
}

// A new file for writing, never an existing one. Its mode is 0666, or 0777 for a program,
// less the umask, as a compiler gives its output.
std::FILE* create_new_file(const fs::path& path, bool executable)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, executable ? 0777 : 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        const int saved_errno = errno;
        ::close(fd);
        ::unlink(path.c_str());
        errno = saved_errno;
    }
    return f;
}

// The handler in place of the ending signals' actions while anything needs it.
void install_handler()
{
    if (handler_users++ > 0)
        return;
    struct sigaction action{};
    action.sa_handler = remove_and_end;
    action.sa_mask = ending_set();
    for (size_t i = 0; i < std::size(ending_signals); ++i) {
        ::sigaction(ending_signals[i], nullptr, &actions_before[i]);
        if (actions_before[i].sa_handler != SIG_IGN)
            ::sigaction(ending_signals[i], &action, nullptr);
    }
}

void uninstall_handler()
{
    if (--handler_users > 0)
        return;
    for (size_t i = 0; i < std::size(ending_signals); ++i)
        ::sigaction(ending_signals[i], &actions_before[i], nullptr);
}

} // namespace

RemovedOnSignal::RemovedOnSignal(const std::string& path)
{
    if (path.size() >= sizeof removed_path)
        return; // longer than any path the system takes: no such file was made
    path.copy(removed_path, path.size());
    removed_path[path.size()] = '\0';
    removal_armed = 1;
    install_handler();
}

RemovedOnSignal::~RemovedOnSignal()
{
    if (!removal_armed)
        return;
    removal_armed = 0;
    uninstall_handler();
}

namespace {

// While it lives, the names of `planned`, files or directories, count as made here one by
// one, in that order, as `made_next` says; an ending signal, or `remove_all`, removes those
// made, the last first, so that what was there before is left as it was. One at a time.
class MadeRemovedOnSignal {
public:
    struct Planned {
        std::string path;
        bool directory;
    };

    explicit MadeRemovedOnSignal(std::vector<Planned> planned) : planned_(std::move(planned))
    {
        for (const auto& p : planned_)
            names_.push_back({p.path.c_str(), p.directory ? AT_REMOVEDIR : 0});
        made_count = 0;
        made_names = names_.data();
        install_handler();
    }
    ~MadeRemovedOnSignal()
    {
        uninstall_handler();
        made_count = 0;
        made_names = nullptr;
    }
    MadeRemovedOnSignal(const MadeRemovedOnSignal&) = delete;
    MadeRemovedOnSignal& operator=(const MadeRemovedOnSignal&) = delete;

    const Planned& next() const { return planned_[static_cast<size_t>(made_count)]; }
    // Called with the ending signals held, together with making the name.
    void made_next() { made_count = made_count + 1; }
    void remove_all()
    {
        const EndingSignalsHeld held;
        remove_made_names();
        made_count = 0;
    }

private:
    const std::vector<Planned> planned_;
    std::vector<MadeName> names_;
};

// A temporary file in `dir`, named after `name`, holding `parts`; its removal by an ending
// signal is armed in `removed_on_signal`. Nothing, with `error` (naming `path`), when it
// cannot be made or written, and then no such file is left.
std::optional<fs::path> temporary_file(const fs::path& dir, const fs::path& name,
                                       std::span<const std::span<const uint8_t>> parts, bool executable,
                                       const std::string& path, std::optional<RemovedOnSignal>& removed_on_signal,
                                       std::string& error)
{
    std::random_device random;
    fs::path temp;
    std::FILE* f = nullptr;
    {
        const EndingSignalsHeld held;
        for (int attempt = 0; attempt < 20 && !f; ++attempt) {
            temp = dir / ("." + name.string() + ".tmp" + std::to_string(random() % 1000000));
            f = create_new_file(temp, executable);
            if (!f && errno != EEXIST)
                break;
        }
        if (!f) {
            error = "cannot create a file in " + shown_name(dir.string()) + ": " + std::strerror(errno);
            return std::nullopt;
        }
        removed_on_signal.emplace(temp.string());
    }
    bool written = true;
    for (const auto& bytes : parts)
        written = written && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int write_errno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        error = cannot_write(path) + std::strerror(written ? errno : write_errno);
        std::error_code ec;
        fs::remove(temp, ec);
        removed_on_signal.reset();
        return std::nullopt;
    }
    return temp;
}

fs::path directory_of(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

std::string exists_already(const std::string& path)
{
    return cannot_write(path) + "it exists already (a file or a link made meanwhile), and is left as it is";
}

// Gives `temp` the name `path` unless that name exists, as a file, a link or anything else,
// which is then left as it is. A file system that cannot rename so takes a second name.
bool name_if_new(const fs::path& temp, const std::string& path, std::string& error)
{
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if ((errno == EINVAL || errno == ENOSYS) && ::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    error = errno == EEXIST ? exists_already(path) : cannot_write(path) + std::strerror(errno);
    return false;
}

} // namespace

bool write_file_atomically(const std::string& path, std::span<const std::span<const uint8_t>> parts,
                           bool executable, std::string& error)
{
    const auto replaced = file_to_replace(path, error);
    if (!replaced)
        return false;
    const fs::path& target = *replaced;
    std::optional<RemovedOnSignal> removed_on_signal;
    const auto temp = temporary_file(directory_of(target), target.filename(), parts, executable, path,
                                     removed_on_signal, error);
    if (!temp)
        return false;
    const EndingSignalsHeld held; // the name must not be removed once it is the output's
    std::error_code ec;
    fs::rename(*temp, target, ec);
    const bool renamed = !ec;
    if (!renamed) {
        error = cannot_write(path) + ec.message();
        fs::remove(*temp, ec);
    }
    removed_on_signal.reset();
    return renamed;
}

namespace {

// write_new_file, telling `made` (when there is one) of the new name before a signal can come.
bool write_new_file(const std::string& path, std::span<const uint8_t> bytes, MadeRemovedOnSignal* made,
                    std::string& error)
{
    const std::span<const uint8_t> parts[] = {bytes};
    std::optional<RemovedOnSignal> removed_on_signal;
    const auto temp = temporary_file(directory_of(path), fs::path(path).filename(), parts, false, path,
                                     removed_on_signal, error);
    if (!temp)
        return false;
    const EndingSignalsHeld held; // the name must not be removed once it is the file's
    const bool named = name_if_new(*temp, path, error);
    if (named && made)
        made->made_next();
    if (!named) {
        std::error_code ec;
        fs::remove(*temp, ec);
    }
    removed_on_signal.reset();
    return named;
}

} // namespace

bool write_new_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    return write_new_file(path, bytes, nullptr, error);
}

std::optional<std::string> output_is_input(const std::string& output, std::span<const InputFile> inputs)
{
    struct stat out{};
    if (::stat(output.c_str(), &out) != 0)
        return std::nullopt; // a new file is none of the inputs
    for (const auto& input : inputs) {
        struct stat in{};
        if (!input.path.empty() && ::stat(input.path.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
            in.st_ino == out.st_ino)
            return "the output is " + input.what + " " + shown_name(input.path) +
                   ", which this command reads; nothing written";
    }
    return std::nullopt;
}

namespace {

std::vector<MadeRemovedOnSignal::Planned> planned_files(const std::string& dir,
                                                        std::span<const std::pair<std::string, std::string>> files)
{
    std::vector<MadeRemovedOnSignal::Planned> planned;
    for (const auto& file : files)
        planned.push_back({(fs::path(dir) / file.first).string(), false});
    return planned;
}

// The files as planned in `made`, which then removes them all after a failure.
bool write_planned_files(std::span<const std::pair<std::string, std::string>> files, MadeRemovedOnSignal& made,
                         std::ostream& err)
{
    for (const auto& file : files) {
        const auto& text = file.second;
        const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        std::string error;
        if (!write_new_file(made.next().path, bytes, &made, error)) {
            err << "octavo-pack: " << error << "\n";
            made.remove_all();
            return false;
        }
    }
    return true;
}

} // namespace

bool write_source_files(const std::string& dir, std::span<const std::pair<std::string, std::string>> files,
                        std::ostream& err)
{
    MadeRemovedOnSignal made(planned_files(dir, files));
    return write_planned_files(files, made, err);
}

std::optional<std::string> used_directory(const std::string& dir)
{
    std::error_code ec;
    if (!fs::exists(dir, ec))
        return std::nullopt;
    if (!fs::is_directory(dir, ec))
        return "exists and is not a directory";
    if (!fs::is_empty(dir, ec))
        return "exists and is not empty";
    return std::nullopt;
}

namespace {

// The directories that writing into `dir` makes, the outermost first.
std::vector<MadeRemovedOnSignal::Planned> missing_directories(const std::string& dir)
{
    std::vector<MadeRemovedOnSignal::Planned> missing;
    std::error_code ec;
    fs::path p = fs::path(dir).lexically_normal();
    if (!p.has_filename())
        p = p.parent_path(); // "new/" is "new"
    for (; !p.empty() && !fs::exists(p, ec); p = p.has_relative_path() ? p.parent_path() : fs::path{})
        missing.insert(missing.begin(), {p.string(), true});
    return missing;
}

} // namespace

bool write_source_directory(const std::string& dir, std::span<const std::pair<std::string, std::string>> files,
                            std::ostream& err)
{
    auto planned = missing_directories(dir);
    const size_t directories = planned.size();
    for (auto& file : planned_files(dir, files))
        planned.push_back(std::move(file));
    MadeRemovedOnSignal made(std::move(planned));
    for (size_t i = 0; i < directories; ++i) {
        const EndingSignalsHeld held;
        std::error_code ec;
        fs::create_directory(made.next().path, ec);
        if (ec) {
            err << "octavo-pack: " << shown_name(dir) << ": " << ec.message() << "\n";
            made.remove_all();
            return false;
        }
        made.made_next();
    }
    return write_planned_files(files, made, err);
}

} // namespace octavo::pack
