// Child programs and the environment: a program run and waited for, as the launcher asks.
#include "platform/terminal/terminal_platform_impl.h"

#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace octavo::terminal {

std::optional<std::string> TerminalPlatform::environment(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

int TerminalPlatform::run_child(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child starts with every signal at its default.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE, SIGXFSZ})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // While it runs, like a shell waiting for its command: Ctrl-C and Ctrl-\ end the child
    // alone, and Ctrl-Z stops the child and the reader together, as one job. A SIGQUIT sent
    // by a process ends the reader as SIGTERM does.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    struct sigaction old_int {};
    struct sigaction old_quit {};
    struct sigaction old_stop {};
    sigaction(SIGINT, &ignore, &old_int);
    old_quit = SignalHandlers::quit_while_child_runs();
    sigaction(SIGTSTP, &stop_default, &old_stop);
    const bool in_foreground = tcgetpgrp(STDIN_FILENO) == getpgrp();

    // The orphans of the child's processes come to the reader, which can then end them too.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ) == 0)
        status = wait_for_child(pid);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    posix_spawnattr_destroy(&attributes);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGTSTP, &old_stop, nullptr);

    // A child that made another process group the terminal's foreground (a job-control
    // shell, say) must not leave the reader in the background.
    if (in_foreground && tcgetpgrp(STDIN_FILENO) != getpgrp()) {
        sigset_t ttou;
        sigset_t old_mask;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old_mask);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    }
    return status;
}

namespace {

// How long a child given the reader's termination signal has to end before it is killed:
// the reader must end soon after the signal, and cannot while the child holds the terminal
// and its memory is swapped out (a shell ignores SIGTERM, for one).
constexpr int child_grace_ms = 50;

// Every process below the reader: the child, what its shell started, and what was left to
// the reader when a parent between them ended (the reader takes in orphans while a child
// runs). A shell that is ended alone leaves the book's program holding the terminal.
std::vector<pid_t> descendants()
{
    std::vector<pid_t> found{getpid()};
    for (size_t i = 0; i < found.size() && found.size() < 4096; ++i) {
        const std::string tasks = "/proc/" + std::to_string(found[i]) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (dir == nullptr)
            continue;
        while (const dirent* task = readdir(dir)) {
            if (task->d_name[0] == '.')
                continue;
            std::FILE* children = std::fopen((tasks + "/" + task->d_name + "/children").c_str(), "re");
            if (children == nullptr)
                continue;
            for (int child = 0; std::fscanf(children, "%d", &child) == 1;)
                found.push_back(child);
            std::fclose(children);
        }
        closedir(dir);
    }
    found.erase(found.begin());
    return found;
}

// The signal for the child and every process under it; the child alone where the system
// does not list children.
void signal_child_tree(pid_t child, int signo)
{
    kill(child, signo);
    for (const pid_t p : descendants())
        if (p != child)
            kill(p, signo);
}

} // namespace

int TerminalPlatform::wait_for_child(pid_t pid)
{
    // SIGTERM or SIGHUP for the reader goes on to the child; the reader ends once the
    // child has (killed when it outlasts its grace), its memory back, through the exit
    // procedures (the signal stays noted).
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    bool passed_on = false;
    bool killed = false;
    int64_t kill_at = 0;
    int wait_status = 0;
    pid_t r = 0;
    for (;;) {
        r = waitpid(pid, &wait_status, killed ? 0 : WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            break;
        if (!passed_on) {
            if (const int s = signals_.termination(); s != 0) {
                signal_child_tree(pid, s);
                passed_on = true;
                kill_at = now_ms() + child_grace_ms;
            }
        } else if (!killed && now_ms() >= kill_at) {
            signal_child_tree(pid, SIGKILL);
            killed = true;
            continue;
        }
        // Without a pidfd (an old kernel) the child's end is looked for every few ms.
        int timeout = pidfd >= 0 ? -1 : 10;
        if (passed_on)
            timeout = static_cast<int>(std::max<int64_t>(0, kill_at - now_ms()));
        pollfd fds[2] = {{pidfd, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
        if (poll(fds, 2, timeout) > 0 && fds[1].revents != 0)
            signals_.drain_wake_fd();
    }
    if (pidfd >= 0)
        close(pidfd);
    // The child ended on the signal; what it left running has the rest of its grace.
    if (passed_on && !killed) {
        while (!descendants().empty() && now_ms() < kill_at)
            poll(nullptr, 0, 2);
        for (const pid_t p : descendants())
            kill(p, SIGKILL);
    }
    if (r == pid && WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (r == pid && WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return -1;
}

} // namespace octavo::terminal
