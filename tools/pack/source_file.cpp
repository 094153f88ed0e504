// Non-blocking, type-checked, bounded reads of named files.
#include "pack/source_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace octavo::pack {

// Opens a path once and makes its checks and reads on that one descriptor, so the type and size
// judged belong to the file whose bytes are returned, even if the name is replaced meanwhile.
// read_source refuses what is not regular or exceeds its kind's limit, then reads to the end. Each
// failure leaves its reason in the error string and returns nothing.
const char* file_type_name(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

namespace {

std::string too_long(uint64_t size, const SourceKind& kind)
{
    return "is " + std::to_string(size) + " bytes long; a " + kind.name + " holds at most " +
           std::to_string(kind.max_bytes);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        // A failed open leaves a negative number, with nothing to close.
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same number twice, perhaps hitting a file opened since.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::optional<std::string> read_source(const std::string& path, const SourceKind& kind, std::string& error)
{
    // O_NONBLOCK: opening a FIFO that nobody writes must not wait; the type check follows.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st{};
    if (::fstat(fd.get(), &st) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::string("is ") + file_type_name(st.st_mode) + ", not a file";
        return std::nullopt;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size > kind.max_bytes) {
        error = too_long(size, kind);
        return std::nullopt;
    }
    // Read to the end however the size changes meanwhile, but never past the limit, and
    // without growing the buffer when the size holds: a reader file is megabytes long.
    std::string content(static_cast<size_t>(size), '\0');
    size_t got = 0;
    char more[4096];
    for (;;) {
        // For an unchanged file of 10 bytes, the first read can fill the buffer; the next goes to
        // the spare block, gets 0 and ends the loop.
        const bool at_size = got >= content.size();
        char* into = at_size ? more : content.data() + got;
        const size_t room = at_size ? sizeof more : content.size() - got;
        const ssize_t n = ::read(fd.get(), into, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (at_size) {
            // Tested before the append, so the content kept stays within the limit.
            if (got + static_cast<size_t>(n) > kind.max_bytes) {
                error = too_long(got + static_cast<size_t>(n), kind) + " (it grew while being read)";
                return std::nullopt;
            }
            content.append(more, static_cast<size_t>(n));
        }
        got += static_cast<size_t>(n);
    }
    // If 10 bytes were expected and 6 came, this cuts the four unfilled NULs.
    content.resize(got);
    return content;
}

} // namespace octavo::pack
