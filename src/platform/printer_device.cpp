// LPT1 through the lp driver, a plain file or FIFO, or a spooler child process.
#include "platform/printer_device.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/wait_end.h"

extern char** environ;

namespace octavo {

uint8_t bios_status_from_port(uint8_t port_status)
{
    // Bits 0..2 of the register are unused; bit 0 of the BIOS byte (time-out) stays clear.
    return static_cast<uint8_t>((port_status & 0xF8) ^ 0x48);
}

namespace {

using Clock = std::chrono::steady_clock;

void nap(int ms)
{
    const timespec t{0, static_cast<long>(ms) * 1000000L};
    nanosleep(&t, nullptr);
}

// Waits for a device in slices this long: a termination signal that comes just before a
// slice is seen at its end.
constexpr int poll_slice_ms = 20;

// SIGPIPE held back while it lives, and the one a failed write raised taken away.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_signal_);
        sigaddset(&pipe_signal_, SIGPIPE);
        sigprocmask(SIG_BLOCK, &pipe_signal_, &old_mask_);
    }
    ~PipeSignalHeld() { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
    void take_raised()
    {
        const timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal_, nullptr, &no_wait);
    }

private:
    sigset_t pipe_signal_;
    sigset_t old_mask_;
};

// Writes everything to a non-blocking descriptor. SIGPIPE is held back, so a reader that
// went away makes a failed write instead of ending the process with the terminal in raw
// mode; a device that takes nothing for `stall_ms` fails as a printer that timed out. A
// termination signal or the break ends the wait at once.
bool write_fully(int fd, std::span<const uint8_t> bytes, int stall_ms)
{
    PipeSignalHeld held;
    bool ok = true;
    int error = 0;
    size_t done = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(stall_ms);
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            deadline = Clock::now() + std::chrono::milliseconds(stall_ms);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            end_wait_if_asked();
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Clock::now() < deadline) {
            pollfd p{fd, POLLOUT, 0};
            // The lp driver cannot be polled (it always looks ready): the nap keeps that
            // from spinning.
            if (::poll(&p, 1, poll_slice_ms) > 0)
                nap(10);
            end_wait_if_asked();
            continue;
        }
        ok = false;
        error = n < 0 ? errno : 0;
        break;
    }
    if (error == EPIPE)
        held.take_raised();
    return ok;
}

void make_non_blocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

class DevicePrinter : public PrinterPort {
public:
    DevicePrinter(std::string path, bool create, int stall_ms)
        : path_(std::move(path)), create_(create), stall_ms_(stall_ms)
    {
        try_open();
    }
    ~DevicePrinter() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    DevicePrinter(const DevicePrinter&) = delete;
    DevicePrinter& operator=(const DevicePrinter&) = delete;

    uint8_t status() override
    {
        // A device that was missing at start-up (switched on later, a FIFO whose reader
        // came) is tried again.
        if (fd_ < 0)
            try_open();
        if (fd_ < 0)
            return printer_status_absent;
        int port_status = 0;
        if (::ioctl(fd_, LPGETSTATUS, &port_status) == 0)
            return bios_status_from_port(static_cast<uint8_t>(port_status));
        return printer_status_ready; // not a parallel port: ready because it is open for writing
    }

    bool write(std::span<const uint8_t> bytes) override { return fd_ >= 0 && write_fully(fd_, bytes, stall_ms_); }

    bool end_job() override { return true; }

    bool writes_into(const BinaryFile& file) const override { return fd_ >= 0 && file.is_same_file_as(fd_); }

    std::string file_name() const override { return path_; }

private:
    void try_open()
    {
        int flags = O_WRONLY;
        if (create_)
            flags |= O_CREAT | O_APPEND;
        // Neither opening nor writing ever blocks: a FIFO without a reader does not open,
        // and a stalled device times out in write_fully. A directory or a socket is a
        // printer that is never ready.
        fd_ = open_named(path_, flags, NamedUse::printer).fd;
    }

    std::string path_;
    bool create_;
    int stall_ms_;
    int fd_ = -1;
};

class SpoolerPrinter : public PrinterPort {
public:
    SpoolerPrinter(std::string command, int stall_ms) : command_(std::move(command)), stall_ms_(stall_ms) {}
    ~SpoolerPrinter() override
    {
        // A job cut short by an error: the command gets the end of its input and is not
        // waited for.
        if (pipe_ >= 0)
            ::close(pipe_);
        if (child_ > 0)
            ::waitpid(child_, nullptr, WNOHANG);
    }
    SpoolerPrinter(const SpoolerPrinter&) = delete;
    SpoolerPrinter& operator=(const SpoolerPrinter&) = delete;

    // Whether the spooler accepts the job shows only when it ends.
    uint8_t status() override { return printer_status_ready; }

    // A spooler's command formats text as Linux writes it.
    bool takes_unicode_text() const override { return true; }

    bool write(std::span<const uint8_t> bytes) override
    {
        if (child_ < 0 && !start_job())
            return false;
        return write_fully(pipe_, bytes, stall_ms_);
    }

    bool end_job() override
    {
        if (child_ < 0)
            return true;
        ::close(pipe_);
        pipe_ = -1;
        // A command that does not end once its input has is a job that failed.
        const auto deadline = Clock::now() + std::chrono::milliseconds(stall_ms_);
        int status = 0;
        pid_t waited;
        for (;;) {
            waited = ::waitpid(child_, &status, WNOHANG);
            if ((waited < 0 && errno != EINTR) || waited > 0)
                break;
            end_wait_if_asked();
            if (Clock::now() >= deadline) {
                // Given up on: it must not print later what was reported as failed.
                ::kill(-child_, SIGTERM);
                nap(10);
                ::waitpid(child_, nullptr, WNOHANG);
                break;
            }
            nap(10);
        }
        child_ = -1;
        return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    bool start_job()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // The command reads the job on its standard input; its output would land in the
        // middle of the reader's screen, so it goes nowhere.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setsigmask(&attributes, &none);
        // A group of its own, so that giving up on it reaches every process of the command.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

        std::string shell = "sh";
        std::string switch_c = "-c";
        char* argv[] = {shell.data(), switch_c.data(), command_.data(), nullptr};
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        if (rc != 0) {
            ::close(fds[1]);
            return false;
        }
        child_ = pid;
        pipe_ = fds[1];
        make_non_blocking(pipe_);
        return true;
    }

    std::string command_;
    int stall_ms_;
    pid_t child_ = -1;
    int pipe_ = -1;
};

} // namespace

std::unique_ptr<PrinterPort> open_printer_device(const std::optional<std::string>& setting, int stall_ms)
{
    if (!setting || setting->empty())
        return std::make_unique<DevicePrinter>(default_printer_device, false, stall_ms);
    if ((*setting)[0] == '|')
        return std::make_unique<SpoolerPrinter>(setting->substr(1), stall_ms);
    return std::make_unique<DevicePrinter>(*setting, true, stall_ms);
}

std::unique_ptr<PrinterPort> Platform::open_printer_port(const std::optional<std::string>& setting)
{
    return open_printer_device(setting);
}

} // namespace octavo
