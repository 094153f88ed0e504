// The reader's own process: its current directory, and the end that skips every clean-up.
#pragma once

#include <optional>
#include <string>

namespace octavo {

// The current directory as a full path; nothing when the system cannot name it.
std::optional<std::string> current_directory();
// The errno of the failure, or 0.
int change_directory(const std::string& path);
// True when `path` names the program file this process runs, by any of its names.
bool names_this_program(const std::string& path);
// True when standard output is a terminal (else a pipe or a file the text goes to).
bool output_is_terminal();
// The process's environment variable `name`; nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);
// Ends the process at once with `code`: no exit procedures, no buffers flushed.
[[noreturn]] void end_process_now(int code);

} // namespace octavo
