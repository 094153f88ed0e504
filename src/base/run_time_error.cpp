// Error numbers, their texts and the chain of exit procedures.
#include "base/run_time_error.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace octavo {

// Turns failures into exceptions that carry a run-time error number, finds the text for a number,
// and runs the exit procedures when the run ends. An errno gets its number through listed_code;
// where that number's text would say too little, unlisted_errno_reason gives the system's words. A
// reason stored in the error takes precedence over the number's text in file_error_note.
void raise_run_time_error(int code) { throw RunTimeError{code, {}, {}}; }

void raise_file_error(int code, const std::string& file, const std::string& reason)
{
    throw RunTimeError{code, file, reason};
}

std::string file_error_note(const RunTimeError& e)
{
    if (e.file.empty())
        return {};
    return e.file + ": " + (e.reason.empty() ? error_text(e.code) : e.reason);
}

namespace {

// The table's numbers; 0 for an errno it does not name.
int listed_code(int err)
{
    switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EROFS: return 150;
    case ENOSPC: return 101;
    case EIO: return 162;
    default: return 0;
    }
}

} // namespace

int error_code_from_errno(int err, int unlisted)
{
    // 0 can stand for "not listed" because no errno in the switch maps to it. EACCES gives 5,
    // whatever the fallback; an errno outside the switch gives the caller's `unlisted`.
    const int code = listed_code(err);
    return code != 0 ? code : unlisted;
}

std::string unlisted_errno_reason(int err)
{
    // "Path not found" does not say that a name is too long.
    return listed_code(err) != 0 && err != ENAMETOOLONG ? std::string() : std::strerror(err);
}

// The pointer leads to a string literal, so it stays valid for the whole run and the caller frees
// nothing.
const char* error_text_of(int code)
{
    // A table in the program's own data: the text is there when memory has run out.
    static constexpr std::pair<int, const char*> texts[] = {
        {0, "OK"},
        {1, "Invalid function number"},
        {2, "File not found"},
        {3, "Path not found"},
        {4, "Too many open files"},
        {5, "Access denied"},
        {6, "Invalid file handle"},
        {7, "Memory control blocks destroyed"},
        {8, "Not enough memory"},
        {9, "Invalid memory block address"},
        {10, "Invalid DOS environment"},
        {11, "Invalid format"},
        {12, "Invalid file access code"},
        {13, "Invalid access code"},
        {15, "Invalid Drive Specificiation"},
        {16, "Cannot remove current directory"},
        {17, "Cannot rename across drives"},
        {18, "No more files"},
        {100, "Disk read error (end of file?)"},
        {101, "Disk write error (full?)"},
        {102, "File not assigned"},
        {103, "File not open"},
        {104, "File not open for input"},
        {105, "File not open for output"},
        {106, "Invalid numeric format"},
        {150, "Disk is write protected"},
        {151, "Unknown unit"},
        {152, "Drive not Ready"},
        {153, "Unknown command"},
        {154, "CRC error in data"},
        {155, "Bad drive structure length"},
        {156, "Disk seek error"},
        {157, "Unknown media type"},
        {158, "Sector not found"},
        {160, "Device write fault"},
        {161, "Device read fault"},
        {162, "Hardware failure"},
        {200, "Division by zero"},
        {201, "Range check error"},
        {202, "Stack overflow error"},
        {203, "Heap overflow error"},
        {204, "Invalid pointer operation"},
        {205, "Floating point overflow"},
        {206, "Floating point underflow"},
        {207, "Invalid floating point operation"},
        {208, "Overlay manager not installed"},
        {209, "Overlay file read error"},
        {210, "Object not initialized"},
        {211, "Call to abstract method"},
        {212, "Stream registration error"},
        {213, "Collection index out of range"},
        {214, "Collection overflow error"},
    };
    // The numbers have gaps, such as 14 and 19 to 99, so the table is searched and not indexed; a
    // number in a gap gets the text below.
    for (const auto& [number, text] : texts)
        if (number == code)
            return text;
    return "Unknown Error Condition";
}

std::string error_text(int code) { return error_text_of(code); }

std::string abnormal_exit_message(int exit_code)
{
    std::string message = "Abnormal exit: - ";
    if (exit_code == error_code::break_key)
        message += "BREAK Key pressed.";
    else
        message += "Error: " + std::to_string(exit_code) + " - " + error_text(exit_code);
    // Code 207 shows the cut: 17 characters of opening, 13 for the number and 32 of text make 62,
    // so the message ends in "operati".
    return message.substr(0, 60);
}

void ExitChain::run(ExitState& state)
{
    // Each procedure leaves the chain before it runs, so a failure inside one
    // cannot run it twice.
    while (!procedures_.empty()) {
        Procedure p = std::move(procedures_.back());
        procedures_.pop_back();
        // If p throws, the older procedures are still in the chain, and another call to run goes
        // on with them. All of them get the same state, so a change made by one is seen by the
        // next.
        p(state);
    }
}

} // namespace octavo
