// Self-verification of the program file.
#include "run/self_verification.h"

#include "base/text.h"
#include "base/run_time_error.h"
#include "format/byte_reader.h"
#include "format/program_sum.h"
#include "platform/files.h"
#include "screen/message_bar.h"

#include <functional>

namespace octavo {

namespace {

// Checks a program file by adding up a range of bytes at its start and one near its end and
// comparing the total with the sum stored in its last four bytes. Both public forms of the check,
// by path and by open file, go through the same summing and the same window code. A match clears
// the screen and returns to the caller; a mismatch shows a warning and ends the run by throwing.
[[noreturn]] void show_failure(Screen& s, const std::string& name)
{
    set_colours(s, 7, 0);
    s.clear_screen();
    s.hide_cursor();
    s.open_window(10, 8, 70, 15, 15, 4, 2);
    s.write_at(34, 8, 14, 4, " WARNING!!! ");
    s.write_at(14, 10, 14, 4, name + " has failed the self-verification test!!");
    s.write_at(14, 11, 14, 4, "The program may have been accidentally corrupted, or");
    s.write_at(14, 12, 14, 4, "it may have been infected by a computer virus.");
    s.write_at(14, 13, 14, 4, "Please run your Anti-virus program to check your PC.");
    pause(s, 10000);
    // A terminal too small all the while showed only its notice.
    const bool unseen = s.platform().screen_hidden();
    s.close_window();
    s.show_cursor();
    s.reset_colours();
    // Exit code 0 makes this a refusal and not an error. The note is filled in only when the
    // warning was hidden; `run_to_end` keeps it, and it is printed once the terminal is back.
    throw ProgramExit{0, unseen ? damaged_file_note : ""};
}

// The sum at the file's end against its bytes at both ends, read through `buffer`.
bool sum_matches(HeapBlock& buffer, BinaryFile& file)
{
    const uint64_t size = file.size();
    // Guards the unsigned subtractions below against wrapping. A file of exactly
    // `second_range_back` bytes is accepted: its second range then starts at offset 0, so the same
    // bytes count twice.
    if (size < second_range_back)
        raise_run_time_error(error_code::disk_read); // too short to hold both ranges and the sum
    uint8_t sum_bytes[4];
    file.seek(size - 4);
    file.read_exact(sum_bytes);
    const uint32_t expected_sum = ByteReader(sum_bytes).u32();

    file.seek(0);
    file.read_exact(buffer.bytes());
    // The first range has to be summed before the next read overwrites it, since one buffer serves
    // both. The 32-bit total simply wraps on overflow.
    uint32_t sum = byte_sum(buffer.bytes());
    file.seek(size - second_range_back);
    file.read_exact(buffer.bytes());
    sum += byte_sum(buffer.bytes());
    return sum == expected_sum;
}

} // namespace

bool program_file_passes(Heap& heap, const std::string& path)
{
    HeapBlock buffer(heap, sum_range_size);
    BinaryFile file = BinaryFile::open_for_reading(path);
    const bool passes = sum_matches(buffer, file);
    file.close();
    return passes;
}

bool program_file_passes(Heap& heap, BinaryFile& file)
{
    HeapBlock buffer(heap, sum_range_size);
    return sum_matches(buffer, file);
}

namespace {

// `silent` drops the progress windows and their pauses, but a failure is still shown. `passes`
// runs after the progress window is up, and `show_failure` never returns, so the lines after it
// are reached only by a file that passed.
void show_checking(Screen& s, const std::string& name, bool silent, const std::function<bool()>& passes)
{
    if (!silent) {
        s.open_window(20, 10, 60, 14, 14, 1, 2);
        s.write_centered(20, 60, 11, 14, 1, "Performing Virus check on ");
        s.write_centered(20, 60, 12, 14, 1, name);
        pause(s, 1000);
    }

    if (!passes())
        show_failure(s, name);

    if (!silent) {
        s.write_centered(20, 60, 13, 14, 1, "Passed.. program clear.");
        pause(s, 1000);
        s.close_window();
    }
    s.reset_colours();
    s.clear_screen();
    s.show_cursor();
}

} // namespace

void verify_program_file(Screen& s, Heap& heap, const std::string& path, const std::string& display_name, bool silent)
{
    s.clear_screen();
    s.hide_cursor();
    const std::string name = file_name_part(display_name.substr(0, 79));
    show_checking(s, name, silent, [&] { return program_file_passes(heap, path); });
}

void verify_program_file(Screen& s, Heap& heap, BinaryFile& file, const std::string& display_name, bool silent)
{
    s.clear_screen();
    s.hide_cursor();
    const std::string name = file_name_part(display_name.substr(0, 79));
    show_checking(s, name, silent, [&] { return program_file_passes(heap, file); });
}

} // namespace octavo
