// POSIX side of the process services.
#include "platform/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace octavo {

// Answers questions about the running process and changes its directory by thin wrappers over
// system calls.
std::optional<std::string> current_directory()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return std::string(buffer.data());
        // Only ERANGE, a buffer too short, earns another try; the size doubles from 256 and the
        // last attempt has 2 MiB.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

int change_directory(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : errno; }

bool names_this_program(const std::string& path) { return names_same_file(path, "/proc/self/exe"); }

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

std::optional<std::string> environment_variable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // Copied, since later environment changes can invalidate getenv's pointer; a variable set to
    // nothing gives an empty string, not nullopt.
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

void end_process_now(int code) { ::_exit(code); }

} // namespace octavo
