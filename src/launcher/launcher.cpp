// The program launcher: the companion tools' form, the question, a swapped or a direct run
// through the interpreter, and the reader's directory and colours put back.
#include "launcher/launcher.h"

#include <algorithm>
#include <optional>

#include "launcher/confirm_program.h"
#include "launcher/tool_command.h"
#include "platform/process.h"
#include "screen/message_bar.h"
#include "base/run_time_error.h"
#include "base/text.h"
#include "platform/files.h"

namespace octavo {

namespace {

constexpr std::string_view swap_file_template = "~kvtemp.000";

std::optional<std::string> first_free_swap_file_name(Platform& platform)
{
    for (int n = 1; n <= 9; ++n) {
        std::string name = swap_file_candidate(platform, n);
        if (!path_exists(name))
            return name;
    }
    return std::nullopt;
}

bool swap_hooks_bound(const SwapHooks& h) { return h.swap_prepare && h.swap_exec && h.swap_release; }

} // namespace

InterpreterCall interpreter_call(Platform& platform, const std::string& command)
{
    const auto comspec = platform.environment("COMSPEC");
    std::string program = comspec && !comspec->empty() ? *comspec : "/bin/sh";
    const std::string name = upper_case(program_name_part(program));
    const bool dos_like = name == "COMMAND" || name == "CMD";
    return {std::move(program), {dos_like ? "/c" : "-c", command}};
}

std::string swap_file_candidate(Platform& platform, int n)
{
    const auto tmpdir = platform.environment("TMPDIR");
    std::string directory = tmpdir && !tmpdir->empty() ? *tmpdir : "/tmp";
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    std::string name(swap_file_template);
    name.back() = static_cast<char>('0' + n);
    return (directory == "/" ? "" : directory) + "/." + name;
}

void run_direct(Platform& platform, const std::string& command)
{
    // A child is a process of its own: there is no memory block to shrink for it.
    const InterpreterCall call = interpreter_call(platform, command);
    platform.run_child(call.program, call.arguments);
}

void run_program(Screen& screen, const Heap& heap, const SwapHooks& hooks, std::string command)
{
    Platform& platform = screen.platform();
    // A command line ends at its first line end, as the DOS interpreter's did: the shell
    // would run the rest as commands of their own, which the question shows only as glyphs.
    command.resize(std::min(command.size(), command_line_end(command)));
    map_tool_command(command);
    // The whole path: a cut one could not be changed back to.
    const std::optional<std::string> saved_directory = current_directory();
    const uint8_t saved_colours = screen.console_attribute();

    const std::optional<std::string> swap_name = first_free_swap_file_name(platform);
    if (!swap_name)
        return;
    // A book's own characters could make the command look like another one.
    platform.show_book_font(false);
    if (!confirm_program(screen, command)) {
        platform.show_book_font(true);
        return;
    }

    platform.release_terminal();
    bool ran = false;
    if (swap_hooks_bound(hooks) && hooks.swap_prepare(heap.top(), *swap_name)) {
        const InterpreterCall call = interpreter_call(platform, command);
        // A swap file that could not take the image (a full disk) left the reader as it
        // was: the program the reader agreed to runs all the same, without swapping.
        ran = hooks.swap_exec(call.program, call.arguments) != swap_not_run;
        hooks.swap_release();
    }
    if (!ran)
        run_direct(platform, command);
    platform.reclaim_terminal();
    platform.show_book_font(true);

    screen.set_console_attribute(saved_colours);
    if (saved_directory) {
        if (const int err = change_directory(*saved_directory); err != 0)
            raise_file_error(error_code_from_errno(err), *saved_directory, unlisted_errno_reason(err));
    }
    screen.hide_cursor();
    // A SIGTERM or SIGHUP during the child went on to it; now it ends the reader too, even
    // where no key is read any more (the exit program).
    if (const int signal_number = platform.pending_termination(); signal_number != 0)
        throw Terminated{signal_number};
}

} // namespace octavo
