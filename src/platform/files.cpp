// POSIX file access behind BinaryFile, and the rule for names that come from outside.
#include "platform/files.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/run_time_error.h"
#include "base/text.h"
#include "platform/wait_end.h"

namespace octavo {

namespace {

[[noreturn]] void raise_errno() { raise_run_time_error(error_code_from_errno(errno)); }

bool allowed(mode_t mode, NamedUse use)
{
    if (S_ISREG(mode))
        return true;
    return use == NamedUse::printer && (S_ISCHR(mode) || S_ISFIFO(mode));
}

std::string refusal(mode_t mode, NamedUse use)
{
    const char* what = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a file";
    return std::string(what) + (use == NamedUse::file ? ", not a regular file" : ", not a printer");
}

} // namespace

NamedOpen open_named(const std::string& path, int flags, NamedUse use, unsigned mode)
{
    NamedOpen result;
    // A first look keeps devices and FIFOs from being opened at all (opening one can rewind
    // a tape or wait for the other end); the look at the open file decides.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && !allowed(st.st_mode, use)) {
        result.code = error_code::access_denied;
        result.reason = refusal(st.st_mode, use);
        return result;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd < 0) {
        // ENXIO: a FIFO that nobody reads, put there since the first look.
        const int err = errno;
        const bool reads = (flags & O_ACCMODE) == O_RDONLY;
        result.code = err == ENXIO ? error_code::access_denied
                                   : error_code_from_errno(err, reads ? error_code::disk_read : error_code::disk_write);
        if (err != ENXIO)
            result.reason = unlisted_errno_reason(err);
        result.system_error = err;
        return result;
    }
    if (::fstat(fd, &st) != 0 || !allowed(st.st_mode, use)) {
        result.code = error_code::access_denied;
        result.reason = refusal(st.st_mode, use);
        ::close(fd);
        return result;
    }
    if (S_ISREG(st.st_mode)) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0)
            ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    result.fd = fd;
    return result;
}

namespace {

int named_or_raise(const std::string& path, int flags)
{
    NamedOpen opened = open_named(path, flags, NamedUse::file);
    if (opened.fd < 0)
        raise_file_error(opened.code, path, opened.reason);
    return opened.fd;
}

} // namespace

void BinaryFile::fail(int code, const std::string& reason) const
{
    if (name_.empty())
        raise_run_time_error(code);
    raise_file_error(code, name_, reason);
}

void BinaryFile::fail_with_errno(int err, int unlisted) const
{
    fail(error_code_from_errno(err, unlisted), unlisted_errno_reason(err));
}

BinaryFile::~BinaryFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept : fd_(other.fd_), name_(std::move(other.name_))
{
    other.fd_ = -1;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        name_ = std::move(other.name_);
        other.fd_ = -1;
    }
    return *this;
}

BinaryFile BinaryFile::open_for_reading(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raise_errno();
    return BinaryFile(fd);
}

BinaryFile BinaryFile::create(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        raise_errno();
    return BinaryFile(fd);
}

BinaryFile BinaryFile::open_named_for_reading(const std::string& path)
{
    return BinaryFile(named_or_raise(path, O_RDONLY), path);
}

BinaryFile BinaryFile::create_named(const std::string& path)
{
    return BinaryFile(named_or_raise(path, O_WRONLY | O_CREAT | O_TRUNC), path);
}

std::optional<BinaryFile> BinaryFile::try_create(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::nullopt;
    return BinaryFile(fd);
}

std::optional<BinaryFile> BinaryFile::open_regular_for_reading(const std::string& path, std::string& why)
{
    NamedOpen opened = open_named(path, O_RDONLY, NamedUse::file);
    if (opened.fd < 0) {
        why = opened.reason.empty() ? std::strerror(opened.system_error) : opened.reason;
        return std::nullopt;
    }
    return BinaryFile(opened.fd, path);
}

namespace {
bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
} // namespace

bool names_same_file(const std::string& a, const std::string& b)
{
    struct stat first{}, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && same_file(first, second);
}

bool BinaryFile::is_named_by(const std::string& path) const
{
    struct stat named{}, open{};
    return fd_ >= 0 && ::stat(path.c_str(), &named) == 0 && ::fstat(fd_, &open) == 0 && same_file(named, open);
}

bool BinaryFile::is_same_file_as(int fd) const
{
    struct stat other{}, open{};
    return fd_ >= 0 && ::fstat(fd, &other) == 0 && ::fstat(fd_, &open) == 0 && same_file(other, open);
}

std::string BinaryFile::reopen_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

uint64_t BinaryFile::size() const
{
    struct stat st{};
    if (::fstat(fd_, &st) != 0)
        fail_with_errno(errno);
    return static_cast<uint64_t>(st.st_size);
}

void BinaryFile::seek(uint64_t position)
{
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
        fail_with_errno(errno);
}

size_t BinaryFile::read_some(std::span<uint8_t> buffer)
{
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                end_wait_if_asked(); // only an end of the run interrupts a call
                continue;
            }
            fail_with_errno(errno, error_code::disk_read);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void BinaryFile::read_exact(std::span<uint8_t> buffer)
{
    if (read_some(buffer) != buffer.size())
        fail(error_code::disk_read);
}

void BinaryFile::write_all(std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                end_wait_if_asked(); // only an end of the run interrupts a call
                continue;
            }
            fail_with_errno(errno);
        }
        if (n == 0)
            fail(error_code::disk_write);
        done += static_cast<size_t>(n);
    }
}

void BinaryFile::write_all(const std::string& text)
{
    write_all(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void BinaryFile::close()
{
    if (fd_ < 0)
        return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail_with_errno(errno);
}

bool path_exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

bool leads_to_no_entry(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 &&
           errno == ENOENT;
}

bool is_regular_file_entry(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::optional<std::string> state_home(const std::optional<std::string>& xdg_state_home,
                                      const std::optional<std::string>& home)
{
    if (xdg_state_home && !xdg_state_home->empty() && (*xdg_state_home)[0] == '/')
        return *xdg_state_home;
    if (home && !home->empty())
        return *home + (home->back() == '/' ? "" : "/") + ".local/state";
    return std::nullopt;
}

void make_directories(const std::string& path, unsigned mode)
{
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string step = path.substr(0, end);
        if (!step.empty() && step.back() != '/' && ::mkdir(step.c_str(), static_cast<mode_t>(mode)) != 0) {
            const int err = errno;
            struct stat st{};
            if (err != EEXIST)
                raise_file_error(error_code_from_errno(err), step, unlisted_errno_reason(err));
            if (::stat(step.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                raise_file_error(error_code_from_errno(ENOTDIR), step, "not a directory");
        }
        if (end == std::string::npos)
            return;
    }
}

bool can_create_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

bool link_not_followed(const std::string& path, LinkRule rule)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    return rule == LinkRule::not_followed || st.st_uid != ::geteuid();
}

namespace {

// The directory part of a path, where a link leads and for the fsync that makes a rename last ("." when none).
std::string directory_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name at the end of the chain of links from `link`, which leads to no file: where a
// file made through the link appears. Whatever stops the chain being read there, the name
// reached, whose write then tells why; the link itself when the chain does not end.
std::string end_of_dangling_link(const std::string& link)
{
    std::string name = link;
    for (int hop = 0; hop < 40; ++hop) { // as many as the system follows
        struct stat st{};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return name;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(name.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target)
            return link;
        const std::string next(target, static_cast<size_t>(n));
        name = next.front() == '/' ? next : directory_of(name) + "/" + next;
    }
    return link;
}

// The regular file a symbolic link leads to, where it leads to one, or the name a new file
// takes at the end of a link to none; else the name itself, which is refused or replaced as
// it stands.
std::string link_target_or(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? end_of_dangling_link(path) : path;
    if (!S_ISREG(st.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

std::string name_part(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of the names of `path`'s temporary files: its name part, cut where the longest
// ".~PID-N" would take it past the limit of a name.
std::string temporary_prefix(const std::string& path)
{
    constexpr size_t longest_suffix = 2 + 10 + 1 + 3; // ".~", a pid, "-", an attempt
    return name_cut_to(name_part(path), file_name_limit - longest_suffix) + ".~";
}

[[noreturn]] void raise_about(const std::string& path, int err)
{
    raise_file_error(error_code_from_errno(err), path, unlisted_errno_reason(err));
}

// An existing entry the reader may not write: anything but a regular file (nothing of it
// is opened), and for a privileged user, for whom open() would accept any file, the
// permission bits alone. `open_flags` adds O_NOFOLLOW where a link is not to be followed.
void refuse_unwritable(const std::string& path, const struct stat& st, int open_flags)
{
    if (!S_ISREG(st.st_mode))
        raise_file_error(error_code::access_denied, path, refusal(st.st_mode, NamedUse::file));
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        raise_file_error(error_code::access_denied, path);
    const NamedOpen opened = open_named(path, O_WRONLY | open_flags, NamedUse::file);
    if (opened.fd < 0)
        raise_file_error(opened.code, path, opened.reason);
    ::close(opened.fd);
}

// The process id of a temporary file's name NAME.~PID-N, or 0 when the name is not one.
pid_t temporary_owner(const std::string& entry, const std::string& prefix)
{
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const std::string rest = entry.substr(prefix.size());
    const auto dash = rest.find('-');
    const auto digits = [](const std::string& t) {
        return !t.empty() && t.size() <= 10 && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (dash == std::string::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
        return 0;
    const long pid = std::stol(rest.substr(0, dash));
    return pid > 0 && pid <= INT32_MAX ? static_cast<pid_t>(pid) : 0;
}

} // namespace

void remove_stale_temporaries(const std::string& path)
{
    const std::string directory = directory_of(path);
    const std::string prefix = temporary_prefix(path);
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr)
        return;
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporary_owner(entry->d_name, prefix);
        // A process that still lives may be saving at this moment (or its id was taken
        // again: then the file waits for a later save).
        if (owner == 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        struct stat st{};
        if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(dir_fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

namespace {

// Writes all of `bytes` at the file's current offset; 0, or the errno that stopped it. A
// wait cut by a signal asks whether the run is to end (which throws).
int write_whole(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            end_wait_if_asked();
            continue;
        }
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// A directory that takes no new name (no write permission) holding a file that may be
// written: the file is written where it stands, as its own permission allows.
void write_in_place(const std::string& path, std::span<const uint8_t> bytes, int open_flags)
{
    const NamedOpen opened = open_named(path, O_WRONLY | open_flags, NamedUse::file);
    if (opened.fd < 0)
        raise_file_error(opened.code, path, opened.reason);
    int err = 0;
    try {
        err = write_whole(opened.fd, bytes);
    } catch (...) {
        ::close(opened.fd);
        throw;
    }
    if (err == 0 && ::ftruncate(opened.fd, static_cast<off_t>(bytes.size())) != 0)
        err = errno;
    if (err == 0 && ::fsync(opened.fd) != 0)
        err = errno;
    if (::close(opened.fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        raise_about(path, err);
}

} // namespace

void replace_file_contents(const std::string& named, std::span<const uint8_t> bytes, LinkRule links)
{
    // A link followed names the file kept elsewhere: that file is replaced, and the link
    // stays. One not followed holds no old file: the new one is renamed over the link.
    const bool follow = !link_not_followed(named, links);
    const std::string path = follow ? link_target_or(named) : named;
    const int open_flags = follow ? 0 : O_NOFOLLOW;
    struct stat old{};
    const bool existed = follow ? ::stat(path.c_str(), &old) == 0
                                : ::lstat(path.c_str(), &old) == 0 && !S_ISLNK(old.st_mode);
    if (existed)
        refuse_unwritable(path, old, open_flags);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = directory_of(path) + "/" + temporary_prefix(path) + std::to_string(::getpid()) + "-" +
                    std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && existed && (errno == EACCES || errno == EPERM)) {
            write_in_place(path, bytes, open_flags);
            return;
        }
        // Where a link leads into a directory that is not there: that directory is what is missing.
        if (fd < 0 && errno == ENOENT)
            raise_file_error(error_code::path_not_found, directory_of(path), "no such directory");
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            raise_about(path, errno);
    }
    const auto drop_temporary = [&] {
        ::close(fd);
        ::unlink(temporary.c_str());
    };
    const auto give_up = [&](int err) {
        drop_temporary();
        raise_about(path, err);
    };
    if (existed)
        ::fchmod(fd, old.st_mode & 07777);
    int written = 0;
    try {
        written = write_whole(fd, bytes);
    } catch (...) {
        drop_temporary();
        throw;
    }
    if (written != 0)
        give_up(written);
    if (::fsync(fd) != 0)
        give_up(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        raise_about(path, err);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        raise_about(path, err);
    }
    const int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir); // the new name is in place already; this only hurries it to the disk
        ::close(dir);
    }
    remove_stale_temporaries(path);
}

} // namespace octavo
