// LPT1 through the lp driver, a plain file or FIFO, or a spooler child process.
#include "platform/printer_device.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/lp.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace octavo {

uint8_t bios_status_from_port(uint8_t port_status)
{
    // Bits 0..2 of the register are unused; bit 0 of the BIOS byte (time-out) stays clear.
    return static_cast<uint8_t>((port_status & 0xF8) ^ 0x48);
}

namespace {

// Writes everything with SIGPIPE held back, so a reader that went away makes a failed
// write instead of ending the process with the terminal in raw mode.
bool write_fully(int fd, std::span<const uint8_t> bytes)
{
    sigset_t pipe_signal;
    sigset_t old_mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_signal, &old_mask);
    bool ok = true;
    int error = 0;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            error = n < 0 ? errno : 0;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (error == EPIPE) {
        const timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    return ok;
}

class DevicePrinter : public PrinterPort {
public:
    DevicePrinter(std::string path, bool create) : path_(std::move(path)), create_(create) { try_open(); }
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

    bool write(std::span<const uint8_t> bytes) override { return fd_ >= 0 && write_fully(fd_, bytes); }

    bool end_job() override { return true; }

private:
    void try_open()
    {
        int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        if (create_)
            flags |= O_CREAT | O_APPEND;
        fd_ = ::open(path_.c_str(), flags, 0666);
        if (fd_ < 0)
            return;
        // Opening must not wait; writing may: the printer takes the time it needs.
        const int current = ::fcntl(fd_, F_GETFL);
        if (current >= 0)
            ::fcntl(fd_, F_SETFL, current & ~O_NONBLOCK);
    }

    std::string path_;
    bool create_;
    int fd_ = -1;
};

class SpoolerPrinter : public PrinterPort {
public:
    explicit SpoolerPrinter(std::string command) : command_(std::move(command)) {}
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

    bool write(std::span<const uint8_t> bytes) override
    {
        if (child_ < 0 && !start_job())
            return false;
        return write_fully(pipe_, bytes);
    }

    bool end_job() override
    {
        if (child_ < 0)
            return true;
        ::close(pipe_);
        pipe_ = -1;
        int status = 0;
        pid_t waited;
        do {
            waited = ::waitpid(child_, &status, 0);
        } while (waited < 0 && errno == EINTR);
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
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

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
        return true;
    }

    std::string command_;
    pid_t child_ = -1;
    int pipe_ = -1;
};

} // namespace

std::unique_ptr<PrinterPort> open_printer_device(const std::optional<std::string>& setting)
{
    if (!setting || setting->empty())
        return std::make_unique<DevicePrinter>(default_printer_device, false);
    if ((*setting)[0] == '|')
        return std::make_unique<SpoolerPrinter>(setting->substr(1));
    return std::make_unique<DevicePrinter>(*setting, true);
}

std::unique_ptr<PrinterPort> Platform::open_printer_port(const std::optional<std::string>& setting)
{
    return open_printer_device(setting);
}

} // namespace octavo
