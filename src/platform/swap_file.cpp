// POSIX side of the swap file: exclusive creation, whole writes and reads, statvfs.
#include "platform/swap_file.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

namespace octavo {

// Owns one file descriptor, -1 meaning none, and moves whole spans of bytes through it. Writing
// and reading share the descriptor's single offset, so rewind must come between write_all and a
// read_exact of the same bytes. Closing leaves the file's name in its directory.
SwapFile::~SwapFile() { close(); }

SwapFile::SwapFile(SwapFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

SwapFile& SwapFile::operator=(SwapFile&& other) noexcept
{
    if (this != &other) {
        // The old descriptor would leak without this; on self-assignment it would close the very
        // file being kept.
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

std::optional<SwapFile> SwapFile::create_exclusive(const std::string& path)
{
    // O_CLOEXEC keeps the descriptor out of programs the process executes.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    return SwapFile(fd);
}

bool SwapFile::rewind() { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0; }

bool SwapFile::write_all(std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

bool SwapFile::read_exact(std::span<uint8_t> buffer)
{
    while (!buffer.empty()) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file; bytes read before it are already in the caller's buffer.
        if (n <= 0)
            return false;
        buffer = buffer.subspan(static_cast<size_t>(n));
    }
    return true;
}

void SwapFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::optional<uint64_t> free_space(const std::string& directory)
{
    struct statvfs s {};
    if (::statvfs(directory.c_str(), &s) != 0)
        return std::nullopt;
    // f_bavail counts units of f_frsize; both are widened first so the product is computed in 64
    // bits.
    return static_cast<uint64_t>(s.f_bavail) * static_cast<uint64_t>(s.f_frsize);
}

} // namespace octavo
