// The main line.
#include "run/main_line.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "format/book_records.h"
#include "format/book_start.h"
#include "launcher/swap_executor.h"
#include "platform/files.h"
#include "run/error_report.h"
#include "run/run_sequence.h"

namespace octavo {

namespace {

constexpr const char* version_text = "octavo 0.1.0";
constexpr int file_without_book = 2;

constexpr const char* usage_text =
    "Usage: BOOK [CHAPTER]   or   octavo FILE [CHAPTER]\n"
    "\n"
    "Octavo is a reader for hypertext books in the terminal. A book is a program file:\n"
    "the reader with one book bound behind it. Run the book to read it; CHAPTER opens\n"
    "that chapter directly (a number, or $ and a hexadecimal number).\n"
    "\n"
    "The bare reader carries no book: it reads the book FILE (bound to any reader, or\n"
    "made for DOS) without running it. Books are made with octavo-pack.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Printing: P prints the screen, Alt-P the whole chapter, Alt-D writes it to a file.\n"
    "  LPT1 unset       the parallel printer /dev/lp0\n"
    "  LPT1=PATH        another device or file (printed text is appended)\n"
    "  LPT1='|COMMAND'  a spooler: each print command is one job on its standard input\n"
    "\n"
    "Exit status: 0 normal end or refusal, 1 after an error the reader reported,\n"
    "2 when FILE holds no book, 128+N after signal N, 253..255 when memory could not\n"
    "be brought back.\n";

// Where the book begins in the program file, and whether one is there at all.
struct ProgramFile {
    uint32_t book_offset = 0;
    bool carries_book = false;
};

// Reads `count` bytes at `offset` of an open file; fewer at its end.
ByteSource bytes_of(BinaryFile& file, uint64_t size)
{
    return [&file, size](uint64_t offset, size_t count) {
        if (offset >= size)
            return std::vector<uint8_t>{};
        std::vector<uint8_t> bytes(count);
        file.seek(offset);
        bytes.resize(file.read_some(bytes));
        return bytes;
    };
}

// A book file named on the command line: where its container starts, when it holds one
// behind a reader's ELF image or a DOS program's MZ image, with room for its prefix and sum.
std::optional<uint32_t> book_in_file(BinaryFile& file)
{
    try {
        const uint64_t size = file.size();
        const ByteSource read_at = bytes_of(file, size);
        const auto start = find_book_start(read_at);
        if (!start || start->offset > UINT32_MAX)
            return std::nullopt;
        const auto first = read_at(start->offset, 1);
        const uint8_t chapters = first.empty() ? 0 : first[0];
        if (start->dos ? !dos_book_can_start(start->offset, size, chapters)
                       : start->offset + container_prefix_size + 4 > size)
            return std::nullopt;
        return static_cast<uint32_t>(start->offset);
    } catch (const RunTimeError&) {
        return std::nullopt; // a file that cannot be read holds no book we can read
    }
}

ProgramFile inspect_program_file(const std::string& path)
{
    ProgramFile pf;
    try {
        BinaryFile file = BinaryFile::open_for_reading(path);
        const uint64_t size = file.size();
        const auto length = elf_image_length(bytes_of(file, size));
        if (length && *length < size && *length <= UINT32_MAX) {
            pf.book_offset = static_cast<uint32_t>(*length);
            pf.carries_book = true;
        }
    } catch (const RunTimeError&) {
        // an unreadable program file carries no book we can read
    }
    return pf;
}

} // namespace

void initialise_services(Reader& r)
{
    install_error_report(r.exit_chain, r.screen);
    open_printer(r.printer, r.platform);
    r.pick_list_settings = PickListSettings::defaults(r.screen.is_colour_display());
    install_swap_executor(r.exit_chain, r.swap_executor);
    bind_swap_hooks(r.swap_hooks, r.swap_executor, r.heap, r.platform);
}

int run_to_end(Reader& r, const std::function<void(Reader&)>& body)
{
    ExitState state;
    try {
        body(r);
    } catch (const RunTimeError& e) {
        state.exit_code = e.code;
        state.error = true;
        r.end_note = file_error_note(e);
    } catch (const ProgramExit& e) {
        state.exit_code = e.code;
    } catch (const Terminated& t) {
        state.exit_code = 128 + t.signal_number;
        state.error = true;
        state.terminated = true;
    } catch (const std::bad_alloc&) {
        state.exit_code = error_code::heap_overflow;
        state.error = true;
    }
    int code = state.exit_code;
    try {
        r.exit_chain.run(state);
        code = state.exit_code;
    } catch (const ProgramExit& e) {
        code = e.code;
    } catch (const RunTimeError&) {
        code = 1; // an exit procedure failed after the run had ended
    }
    r.screen.restore_video();
    return code;
}

int run_main_line(const PlatformFactory& make_platform, int argc, char** argv)
{
    ProgramArguments args;
    args.argument0 = argc > 0 ? argv[0] : "octavo";
    if (argc > 1)
        args.argument1 = argv[1];
    args.program_file = "/proc/self/exe";

    if (args.argument1 == "--help" || args.argument1 == "-h") {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (args.argument1 == "--version") {
        std::printf("%s\n", version_text);
        return 0;
    }
    ProgramFile pf = inspect_program_file(args.program_file);
    // The bare reader reads the book FILE: it names the positions file, CHAPTER follows it,
    // and the file stays open under its own path for the whole run.
    std::optional<BinaryFile> book_file;
    if (!pf.carries_book && args.argument1) {
        const std::string path = *args.argument1;
        std::string why = "No book in this file";
        book_file = BinaryFile::open_regular_for_reading(path, why);
        const auto offset = book_file ? book_in_file(*book_file) : std::nullopt;
        if (!offset) {
            std::fprintf(stderr, "octavo: %s: %s\n", path.c_str(), why.c_str());
            return file_without_book;
        }
        pf = {*offset, true};
        args.argument0 = path;
        args.argument1 = argc > 2 ? std::optional<std::string>(argv[2]) : std::nullopt;
        args.program_file = book_file->reopen_path();
    }
    if (!pf.carries_book) {
        std::fputs(usage_text, stdout);
        return 0;
    }

    std::unique_ptr<Platform> platform = make_platform();
    // On the heap, so that the deep stack of curses' start-up and the record never stand
    // on top of each other: only the pages the record uses become resident.
    const auto reader = std::make_unique<Reader>(*platform, std::move(args));
    Reader& r = *reader;
    r.book_offset = pf.book_offset;
    try {
        initialise_services(r);
    } catch (const RunTimeError& e) {
        r.screen.restore_video();
        std::fprintf(stderr, "octavo: %s\n", error_text(e.code).c_str());
        return 1;
    }
    const int code = run_to_end(r, run_sequence);
    // The message bar had room for the number only; the terminal is back, so the file can
    // be named where it stays readable.
    if (!r.end_note.empty())
        std::fprintf(stderr, "octavo: %s\n", r.end_note.c_str());
    return code;
}

} // namespace octavo
