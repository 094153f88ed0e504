// Directory locks: flock on the directory itself, so that no lock file is left behind.
#include "platform/file_lock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/wait_end.h"

namespace octavo {

namespace {
constexpr int wait_steps = 200;     // of 10 ms: a save takes far less
constexpr long step_ns = 10'000'000;
} // namespace

DirectoryLock::DirectoryLock(const std::string& directory)
{
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    for (int step = 0; step < wait_steps; ++step) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        try {
            end_wait_if_asked();
        } catch (...) {
            ::close(fd);
            throw;
        }
        const timespec step_time{0, step_ns};
        ::nanosleep(&step_time, nullptr);
    }
    ::close(fd);
}

DirectoryLock::~DirectoryLock()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the last descriptor releases the lock
}

} // namespace octavo
