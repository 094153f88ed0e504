// The program launcher: the companion tools' form, the question, a swapped or a direct run
// through the interpreter, and the reader's directory and colours put back.
#include "launcher/launcher.h"

#include <optional>

#include "launcher/confirm_program.h"
#include "launcher/tool_command.h"
#include "platform/process.h"
#include "services/message_bar.h"
#include "services/text.h"
#include "startup/reader.h"

namespace octavo {

namespace {

constexpr std::string_view swap_file_template = "~kvtemp.000";

std::optional<std::string> first_free_swap_file_name(Reader& r)
{
    for (int n = 1; n <= 9; ++n) {
        std::string name = swap_file_candidate(r, n);
        if (!file_exists(name))
            return name;
    }
    return std::nullopt;
}

bool swap_hooks_bound(const SwapHooks& h) { return h.swap_prepare && h.swap_exec && h.swap_release; }

} // namespace

InterpreterCall interpreter_call(Reader& r, const std::string& command)
{
    const auto comspec = r.platform.environment("COMSPEC");
    std::string program = comspec && !comspec->empty() ? *comspec : "/bin/sh";
    const std::string name = upper_case(file_name_part(program));
    const bool dos_like = name == "COMMAND" || name == "CMD";
    return {std::move(program), {dos_like ? "/c" : "-c", command}};
}

std::string swap_file_candidate(Reader& r, int n)
{
    const auto tmpdir = r.platform.environment("TMPDIR");
    std::string directory = tmpdir && !tmpdir->empty() ? *tmpdir : "/tmp";
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    std::string name(swap_file_template);
    name.back() = static_cast<char>('0' + n);
    return (directory == "/" ? "" : directory) + "/." + name;
}

void run_direct(Reader& r, const std::string& command)
{
    // A child is a process of its own: there is no memory block to shrink for it.
    const InterpreterCall call = interpreter_call(r, command);
    r.platform.run_child(call.program, call.arguments);
}

void run_program(Reader& r, std::string command)
{
    map_tool_command(command);
    // The whole path: a cut one could not be changed back to.
    const std::optional<std::string> saved_directory = current_directory();
    const uint8_t saved_colours = r.screen.console_attribute();

    const std::optional<std::string> swap_name = first_free_swap_file_name(r);
    if (!swap_name)
        return;
    if (!confirm_program(r, command))
        return;

    r.platform.release_terminal();
    if (swap_hooks_bound(r.swap_hooks) && r.swap_hooks.swap_prepare(r.heap.top(), *swap_name)) {
        const InterpreterCall call = interpreter_call(r, command);
        r.swap_hooks.swap_exec(call.program, call.arguments);
        r.swap_hooks.swap_release();
    } else {
        run_direct(r, command);
    }
    r.platform.reclaim_terminal();

    r.screen.set_console_attribute(saved_colours);
    if (saved_directory) {
        if (const int err = change_directory(*saved_directory); err != 0)
            raise_run_time_error(error_code_from_errno(err));
    }
    r.screen.hide_cursor();
    // A SIGTERM or SIGHUP during the child went on to it; now it ends the reader too, even
    // where no key is read any more (the exit program).
    if (const int signal_number = r.platform.pending_termination(); signal_number != 0)
        throw Terminated{signal_number};
}

} // namespace octavo
