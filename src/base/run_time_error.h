// Run-time errors and the end of the program: how failures anywhere become one report.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace octavo {

// Raised by the file, device and memory services; ends the run through the exit
// procedures with the error report. `code` is the run-time error number.
struct RunTimeError {
    int code;
    std::string file;   // the name from outside that it concerns, when there is one
    std::string reason; // what was wrong with that file, when the number does not say it
};

// An end the program decides itself (exit code 0 after a refusal, for example).
struct ProgramExit {
    int code;
    std::string unseen = {}; // what the screen could not show, for standard error
};

// SIGTERM, SIGHUP or SIGQUIT: end at once, through the exit procedures, without the report.
struct Terminated {
    int signal_number;
};

namespace error_code {
constexpr int file_not_found = 2;
constexpr int path_not_found = 3;
constexpr int access_denied = 5;
constexpr int disk_read = 100;   // a short read of an exact count
constexpr int disk_write = 101;  // a failed or short write
constexpr int write_protected = 150;
constexpr int device_write_fault = 160;
constexpr int hardware_failure = 162;
constexpr int heap_overflow = 203;
constexpr int break_key = 255;
} // namespace error_code

[[noreturn]] void raise_run_time_error(int code);
// The same for a file named from outside, so that the end of the run can name it.
[[noreturn]] void raise_file_error(int code, const std::string& file, const std::string& reason = {});

// "NAME: reason" (the error's text when there is no reason) for an error about a file;
// empty for any other.
std::string file_error_note(const RunTimeError& e);

// The run-time error number for a C errno value; `unlisted` for one that has no number of
// its own: the failed operation it was.
int error_code_from_errno(int err, int unlisted = error_code::disk_write);
// The system's own words for an errno whose number's text would not say what happened (it
// has no number of its own, or shares one); empty for the others.
std::string unlisted_errno_reason(int err);

// Text of a run-time error number.
std::string error_text(int code);
// The same without an allocation, for where memory has run out.
const char* error_text_of(int code);

// "Abnormal exit: - " with the error, cut to 60 characters.
std::string abnormal_exit_message(int exit_code);

// How the run is ending, as the exit procedures see it.
struct ExitState {
    int exit_code = 0;       // 0 after a normal end
    bool error = false;      // a run-time error (or break) ended the run
    bool terminated = false; // ended by a termination signal: nobody waits for a key
};

// The chain of exit procedures, run at every end, the most recently installed first.
class ExitChain {
public:
    using Procedure = std::function<void(ExitState&)>;
    void install(Procedure procedure) { procedures_.push_back(std::move(procedure)); }
    // Runs every procedure once, newest first. A procedure may end the chain by
    // throwing ProgramExit (the error report does).
    void run(ExitState& state);
    bool empty() const { return procedures_.empty(); }

private:
    std::vector<Procedure> procedures_;
};

} // namespace octavo
