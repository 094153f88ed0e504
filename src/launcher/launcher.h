// The program launcher: the one way to run a command line that a book names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/heap.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace octavo {

// What swap_exec gives when it ran nothing: the image could not go out, and the reader is
// as it was.
constexpr int swap_not_run = 1;

// The three swapping hooks, bound by the main line to the swapping executor.
struct SwapHooks {
    std::function<bool(uint8_t* heap_top, const std::string& swap_file_name)> swap_prepare;
    std::function<int(const std::string& program_path, const std::vector<std::string>& arguments)> swap_exec;
    std::function<void()> swap_release;
};

// The interpreter and its arguments for one command line: the switch, then the command
// as one argument.
struct InterpreterCall {
    std::string program;
    std::vector<std::string> arguments;
};

// COMSPEC when set, else /bin/sh; "/c" for an interpreter named like a DOS one, "-c" otherwise.
InterpreterCall interpreter_call(Platform& platform, const std::string& command);

// The n-th (1..9) swap-file name: hidden, in the temporary directory.
std::string swap_file_candidate(Platform& platform, int n);

// Runs one command line, after the reader has said yes to it on `screen`; the used part of
// `heap` is swapped out through `hooks` while it runs. The current directory and the
// console colours are the same afterwards. The line ends at its first CR, LF or NUL.
void run_program(Screen& screen, const Heap& heap, const SwapHooks& hooks, std::string command);
// Runs it through the interpreter without swapping.
void run_direct(Platform& platform, const std::string& command);

} // namespace octavo
