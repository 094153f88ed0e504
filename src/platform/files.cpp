// POSIX file access behind BinaryFile.
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/run_time_error.h"

namespace octavo {

namespace {
[[noreturn]] void raise_errno() { raise_run_time_error(error_code_from_errno(errno)); }
} // namespace

BinaryFile::~BinaryFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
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

std::optional<BinaryFile> BinaryFile::try_create(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::nullopt;
    return BinaryFile(fd);
}

std::optional<BinaryFile> BinaryFile::open_regular_for_reading(const std::string& path, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    BinaryFile file(fd);
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file";
        return std::nullopt;
    }
    // Reads of a regular file never wait; the flag goes so that they behave as everywhere else.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

std::string BinaryFile::reopen_path() const { return "/proc/self/fd/" + std::to_string(fd_); }

uint64_t BinaryFile::size() const
{
    struct stat st{};
    if (::fstat(fd_, &st) != 0)
        raise_errno();
    return static_cast<uint64_t>(st.st_size);
}

void BinaryFile::seek(uint64_t position)
{
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0)
        raise_errno();
}

size_t BinaryFile::read_some(std::span<uint8_t> buffer)
{
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raise_errno();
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
        raise_run_time_error(error_code::disk_read);
}

void BinaryFile::write_all(std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raise_errno();
        }
        if (n == 0)
            raise_run_time_error(error_code::disk_write);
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
        raise_errno();
}

bool path_exists(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool can_create_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

} // namespace octavo

namespace octavo {

namespace {

// The directory part of a path, for the fsync that makes a rename last ("." when none).
std::string directory_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An existing file the reader may not write: the permission bits alone decide for a
// privileged user, for whom open() would accept any file.
void refuse_unwritable(const std::string& path, const struct stat& st)
{
    if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        raise_run_time_error(error_code::access_denied);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        raise_errno();
    ::close(fd);
}

} // namespace

void replace_file_contents(const std::string& path, std::span<const uint8_t> bytes)
{
    struct stat old{};
    const bool existed = ::stat(path.c_str(), &old) == 0;
    if (existed)
        refuse_unwritable(path, old);

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = path + ".~" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            raise_errno();
    }
    const auto give_up = [&](int err) {
        ::close(fd);
        ::unlink(temporary.c_str());
        raise_run_time_error(error_code_from_errno(err));
    };
    if (existed)
        ::fchmod(fd, old.st_mode & 07777);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            give_up(n < 0 ? errno : ENOSPC);
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        give_up(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        raise_run_time_error(error_code_from_errno(err));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        raise_run_time_error(error_code_from_errno(err));
    }
    const int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir); // the new name is in place already; this only hurries it to the disk
        ::close(dir);
    }
}

} // namespace octavo
