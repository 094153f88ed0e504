// Child programs and the environment: a program run and waited for, as the launcher asks.
#include "platform/terminal/terminal_platform_impl.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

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

    // The child starts with every signal at its default; the reader, like a shell waiting
    // for its command, lets Ctrl-C and Ctrl-\ end the child alone.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_int {};
    struct sigaction old_quit {};
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ) == 0) {
        int wait_status = 0;
        pid_t r = 0;
        while ((r = waitpid(pid, &wait_status, 0)) < 0 && errno == EINTR) {
        }
        if (r == pid && WIFEXITED(wait_status))
            status = WEXITSTATUS(wait_status);
        else if (r == pid && WIFSIGNALED(wait_status))
            status = 128 + WTERMSIG(wait_status);
    }
    posix_spawnattr_destroy(&attributes);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return status;
}

} // namespace octavo::terminal
