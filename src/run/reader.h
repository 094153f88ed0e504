// The reader's whole state for one run: every module's record, owned here and lent to the
// operations that need it. Only the run's own files include this header.
#pragma once

#include <optional>
#include <string>

#include "base/heap.h"
#include "base/run_time_error.h"
#include "book/book.h"
#include "book/font.h"
#include "book/line_table.h"
#include "book/positions.h"
#include "launcher/launcher.h"
#include "launcher/swap_executor.h"
#include "menus/pick_list.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "printing/printer.h"
#include "run/memory_settings.h"
#include "screen/screen.h"
#include "viewer/viewer.h"

namespace octavo {

struct ProgramArguments {
    std::string argument0;                // the path as typed: names the positions file
    std::optional<std::string> argument1; // a chapter number, when given
    std::string program_file;             // the file to read the book from
};

struct Reader {
    Reader(Platform& platform, ProgramArguments arguments, const MemorySettings& memory = {})
        : platform(platform), args(std::move(arguments)), heap_memory(memory.heap_size),
          heap(heap_memory.bytes(), Heap::Contents::zeroed), screen(platform)
    {
        if (memory.expanded_memory_pages > 0)
            swap_executor.expanded_memory.emplace(memory.expanded_memory_pages);
    }

    Platform& platform;
    ProgramArguments args;
    MappedRegion heap_memory;             // the heap's region, released and mapped again around a child
    Heap heap;
    Screen screen;
    ExitChain exit_chain;

    uint32_t book_offset = 0;             // where the container begins in the program file
    BinaryFile opened_program;            // the program file as found at the start, until the book is read
    uint8_t requested_chapter = 0;        // from argument 1; 0 when none
    bool open_requested = false;          // requested_chapter is valid: open it directly
    std::string end_note;                 // the file an error ended the run on, and why
    std::string unseen_report;            // the error report where the screen could not be seen

    Book book;
    LineTable line_table;
    ReadingPositions positions;
    FontState font;
    PickListSettings pick_list_settings;
    Printer printer;
    SwapHooks swap_hooks;
    SwapExecutor swap_executor;

    // The viewer's share of the run, for the chapter being shown.
    ViewerContext viewer_context() { return viewer_context(line_table); }
    // The same over another chapter's lines, shown while the current one waits under it.
    ViewerContext viewer_context(const LineTable& lines)
    {
        return {screen, heap, book, lines, positions, pick_list_settings, printer, swap_hooks, font};
    }
};

} // namespace octavo
