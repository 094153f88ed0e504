// The main line.
#include "run/main_line.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "format/cp437.h"
#include "format/book_records.h"
#include "format/book_start.h"
#include "format/reader_mark.h"
#include "launcher/swap_executor.h"
#include "platform/files.h"
#include "platform/process.h"
#include "run/book_text.h"
#include "run/error_report.h"
#include "run/run_sequence.h"

namespace octavo {

namespace {

// The mark by which octavo-pack knows this program for the reader: kept whatever the link
// leaves out, and so in every book's copy of the loadable image.
[[gnu::used, gnu::retain]] constexpr auto program_mark = reader_mark;

constexpr const char* version_text = "octavo 0.1.0";
constexpr int file_without_book = 2;
constexpr int usage_error = 2;

// The lines after the first of --help (the whole text fits a 25-row terminal).
constexpr const char* help_text =
    "\n"
    "A reader for hypertext books in the terminal. A book is a program file: the\n"
    "reader with one book bound behind it. Run the book to read it; CHAPTER opens\n"
    "that chapter directly (a number, or $ and a hexadecimal number). The bare\n"
    "reader reads the book FILE (bound to any reader, or made for DOS).\n"
    "\n"
    "Options:\n"
    "  --text     the book, or CHAPTER, as plain text on standard output (the same\n"
    "             whenever standard output is not a terminal)\n"
    "  --list     each chapter's number and title\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Printing: P the screen, Alt-P the whole chapter, Alt-D the chapter to a file.\n"
    "  LPT1 unset       the parallel printer /dev/lp0\n"
    "  LPT1=PATH        another device or file (printed text is appended)\n"
    "  LPT1='|COMMAND'  a spooler: each print command is one job on its input\n"
    "Alt-D files and spooler jobs get UTF-8 text, a device or LPT1 path the PC's\n"
    "bytes; OCTAVO_CHARSET=cp437 keeps the PC's bytes in all.\n"
    "\n"
    "Exit status: 0 normal end or refusal, 1 after an error the reader reported,\n"
    "2 when FILE holds no book or an option or setting is bad, 128+N after signal N,\n"
    "253..255 when memory could not be brought back.\n";

// The command line: the options wherever they stand, the rest in order (CHAPTER, or for the
// bare reader FILE and CHAPTER).
struct CommandLine {
    std::string program_name;             // the name part of argument 0, as it was run
    bool help = false;
    bool version = false;
    bool text = false;
    bool list = false;
    std::optional<std::string> unknown;   // the first option the reader does not know
    std::vector<std::string> operands;
};

// Argument 0 as the program was run; where it names no file (a caller may give an empty
// one), the program file's own path, so that messages and positions still have a name.
std::string argument_zero(int argc, char** argv)
{
    const std::string given = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    if (!given.empty() && given.back() != '/')
        return given;
    char own[4096];
    const ssize_t n = ::readlink("/proc/self/exe", own, sizeof own);
    return n > 0 && static_cast<size_t>(n) < sizeof own ? std::string(own, static_cast<size_t>(n)) : given;
}

CommandLine parse_command_line(const std::string& argument0, int argc, char** argv)
{
    CommandLine cl;
    const auto slash = argument0.find_last_of('/');
    // Messages name it, and a file's name may hold what commands a terminal.
    cl.program_name = shown_name(slash == std::string::npos ? argument0 : argument0.substr(slash + 1));
    if (cl.program_name.empty())
        cl.program_name = "octavo";
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options_end || a.rfind("--", 0) != 0) {
            // -h as before; any other single-dash word is CHAPTER as the reader always took it
            if (!options_end && a == "-h")
                cl.help = true;
            else
                cl.operands.push_back(a);
        } else if (a == "--") {
            options_end = true;
        } else if (a == "--help") {
            cl.help = true;
        } else if (a == "--version") {
            cl.version = true;
        } else if (a == "--text") {
            cl.text = true;
        } else if (a == "--list") {
            cl.list = true;
        } else if (!cl.unknown) {
            cl.unknown = a;
        }
    }
    return cl;
}

std::string usage_line(const std::string& name, bool bare)
{
    return "Usage: " + name + " [--text | --list] " + (bare ? "FILE " : "") + "[CHAPTER]";
}

// Where the book begins in the program file, and whether one is there at all.
struct ProgramFile {
    uint32_t book_offset = 0;
    bool carries_book = false;
    BinaryFile file; // the program file, kept open when it carries the book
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
        const ByteSource read_at = bytes_of(file, size);
        const auto length = elf_image_length(read_at);
        const bool book_behind = length && *length < size && *length <= UINT32_MAX;
        // The running program's image cannot end past its file or be unreadable: the file
        // was damaged (in the bytes the sum covers, as likely as not), and the check of its
        // sum is what tells the reader so. No book can start past its end.
        const bool damaged = !book_behind && !(length && *length == size) && starts_as_elf(read_at);
        if (book_behind || damaged) {
            pf.book_offset = book_behind ? static_cast<uint32_t>(*length) : UINT32_MAX;
            pf.carries_book = true;
            pf.file = std::move(file);
        }
    } catch (const RunTimeError&) {
        // an unreadable program file carries no book we can read
    }
    return pf;
}

} // namespace

void initialise_services(Reader& r)
{
    install_error_report(r.exit_chain, r.screen, r.unseen_report);
    open_printer(r.printer, r.platform, r.book.file);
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
        r.end_note = e.unseen;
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
    } catch (const std::bad_alloc&) {
        code = 1; // an exit procedure found no memory: the run ends on its error
    }
    r.screen.restore_video();
    return code;
}

int run_main_line(const PlatformFactory& make_platform, int argc, char** argv)
{
    return run_main_line(make_platform, argc, argv, {output_is_terminal(), stdout, stderr});
}

int run_main_line(const PlatformFactory& make_platform, int argc, char** argv, const StandardStreams& streams)
{
    const std::string argument0 = argument_zero(argc, argv);
    const CommandLine cl = parse_command_line(argument0, argc, argv);
    const char* name = cl.program_name.c_str();
    ProgramArguments args;
    args.argument0 = argument0.empty() ? "octavo" : argument0;
    if (!cl.operands.empty())
        args.argument1 = cl.operands[0];
    args.program_file = "/proc/self/exe";
    ProgramFile pf = inspect_program_file(args.program_file);
    const bool bare = !pf.carries_book;

    if (cl.unknown) {
        std::fprintf(streams.err, "%s: unknown option %s; %s\n", name, shown_name(*cl.unknown).c_str(),
                     usage_line(cl.program_name, bare).c_str());
        return usage_error;
    }
    if (cl.help) {
        std::fprintf(streams.out, "%s\n%s", usage_line(cl.program_name, bare).c_str(), help_text);
        return 0;
    }
    if (cl.version) {
        std::fprintf(streams.out, "%s\n", version_text);
        return 0;
    }
    // The bare reader reads the book FILE: it names the positions file, CHAPTER follows it,
    // and the file stays open under its own path for the whole run.
    std::optional<BinaryFile> book_file;
    if (bare && args.argument1) {
        const std::string path = *args.argument1;
        std::string why = "No book in this file";
        book_file = BinaryFile::open_regular_for_reading(path, why);
        const auto offset = book_file ? book_in_file(*book_file) : std::nullopt;
        if (!offset) {
            std::fprintf(streams.err, "%s: %s: %s\n", name, shown_name(path).c_str(), why.c_str());
            return file_without_book;
        }
        pf = {*offset, true, {}};
        args.argument0 = path;
        args.argument1 = cl.operands.size() > 1 ? std::optional<std::string>(cl.operands[1]) : std::nullopt;
        args.program_file = book_file->reopen_path();
    }
    if (!pf.carries_book) {
        std::fprintf(streams.out, "%s\n%s", usage_line(cl.program_name, true).c_str(), help_text);
        return 0;
    }
    // Text for a pipe or a file: no platform is made, so the terminal is never touched.
    if (cl.text || cl.list || !streams.output_is_terminal) {
        TextRequest request;
        request.what = cl.list ? TextRequest::What::list : TextRequest::What::text;
        if (args.argument1 && !args.argument1->empty())
            request.chapter = args.argument1;
        return write_book_text({args.program_file, pf.book_offset, cl.program_name}, request, streams.out,
                               streams.err);
    }

    // A bad setting is refused as an unknown option is, before the terminal is taken.
    std::string why;
    const auto memory = read_memory_settings(streams.environment, why);
    if (!memory) {
        std::fprintf(streams.err, "%s: %s\n", name, shown_name(why).c_str());
        return usage_error;
    }

    // Until the services stand there is no screen to report on: an error gives the terminal
    // back, if it was taken, and is told in one line as --text tells it.
    std::unique_ptr<Platform> platform;
    std::unique_ptr<Reader> reader;
    const auto start_failed = [&](int code) {
        if (platform)
            platform->restore_video();
        std::fprintf(streams.err, "%s: %s\n", name, error_text_of(code));
        return 1;
    };
    try {
        platform = make_platform(cl.program_name);
        // On the heap, so that the stack of the platform's start-up (the terminfo entry read,
        // the terminal taken) and the record never stand on top of each other: only the pages
        // the record uses become resident.
        reader = std::make_unique<Reader>(*platform, std::move(args), *memory);
        reader->book_offset = pf.book_offset;
        reader->opened_program = std::move(pf.file);
        initialise_services(*reader);
    } catch (const RunTimeError& e) {
        return start_failed(e.code);
    } catch (const std::bad_alloc&) {
        return start_failed(error_code::heap_overflow);
    }
    Reader& r = *reader;
    const int code = run_to_end(r, run_sequence);
    // The message bar had room for the number only; the terminal is back, so the file can
    // be named where it stays readable.
    if (!r.unseen_report.empty())
        std::fprintf(streams.err, "%s: %s\n", name, shown_name(r.unseen_report).c_str());
    if (!r.end_note.empty())
        std::fprintf(streams.err, "%s: %s\n", name, shown_name(r.end_note).c_str());
    return code;
}

} // namespace octavo
