// The reader's whole state for one run: every module's record, owned here and passed by
// reference to the operations that need it.
#pragma once

#include <optional>
#include <string>

#include "launcher/launcher.h"
#include "launcher/swap_executor.h"
#include "menus/pick_list.h"
#include "platform/platform.h"
#include "printing/printer.h"
#include "screen/screen.h"
#include "services/heap.h"
#include "services/run_time_error.h"
#include "startup/book.h"
#include "startup/chapter.h"
#include "startup/font.h"
#include "startup/positions.h"

namespace octavo {

struct ProgramArguments {
    std::string argument0;                // the path as typed: names the positions file
    std::optional<std::string> argument1; // a chapter number, when given
    std::string program_file;             // the file to read the book from
};

struct Reader {
    Reader(Platform& platform, ProgramArguments arguments, size_t heap_size = Heap::default_size)
        : platform(platform), args(std::move(arguments)), heap(heap_size), screen(platform) {}

    Platform& platform;
    ProgramArguments args;
    Heap heap;
    Screen screen;
    ExitChain exit_chain;

    uint32_t book_offset = 0;             // where the container begins in the program file
    uint8_t requested_chapter = 0;        // from argument 1; 0 when none
    bool open_requested = false;          // requested_chapter is valid: open it directly

    Book book;
    LineTable line_table;
    ReadingPositions positions;
    FontState font;
    PickListSettings pick_list_settings;
    PrinterOutput printer;
    SwapHooks swap_hooks;
    SwapExecutor swap_executor;
};

} // namespace octavo
