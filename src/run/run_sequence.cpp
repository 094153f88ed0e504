// The run sequence.
#include "run/run_sequence.h"

#include "base/text.h"
#include "launcher/launcher.h"
#include "platform/files.h"
#include "run/chapter_menu.h"
#include "run/self_verification.h"
#include "run/show_chapter.h"
#include "screen/message_bar.h"

namespace octavo {

namespace {

// Carries a run from the check of the program file through to the exit program, on the state held
// in `Reader`. The steps depend on their order: the file is verified before the book is read from
// it, the heap is measured before the positions take their block, and the chapter count from the
// container decides between showing a sole chapter and offering the menu. A failed check or too
// small a heap leaves by an exception, which skips the remaining steps.
void memory_test(Reader& r)
{
    if (r.heap.largest_free_block() >= memory_needed)
        return;
    message_bar(r.screen, "Insufficient Memory to Execute");
    r.screen.show_cursor();
    r.screen.clear_screen();
    throw ProgramExit{0};
}

bool has_argument1(const Reader& r) { return r.args.argument1 && !r.args.argument1->empty(); }

void take_requested_chapter(Reader& r)
{
    r.open_requested = false;
    const auto value = parse_number(*r.args.argument1);
    // Just the low byte counts: 257 becomes 1 and opens chapter 1, while 256 becomes 0 and is
    // refused. In a book of 12 chapters, 40 stays in `requested_chapter` but `open_requested`
    // remains false.
    r.requested_chapter = value ? static_cast<uint8_t>(static_cast<uint32_t>(*value) & 0xFF) : 0;
    if (value && r.requested_chapter >= 1 && r.requested_chapter <= r.book.chapter_count())
        r.open_requested = true;
}

} // namespace

void run_sequence(Reader& r)
{
    r.screen.hide_cursor();
    // The program file found at the start is read again through the same descriptor.
    BinaryFile program = std::move(r.opened_program);
    if (program.is_open())
        verify_program_file(r.screen, r.heap, program, r.args.argument0, true);
    else
        verify_program_file(r.screen, r.heap, r.args.program_file, r.args.argument0, true);
    memory_test(r);
    r.font.font_loaded = false;
    r.positions.block = HeapBlock(r.heap, positions_file_size);
    load_positions(r.positions, r.args.argument0,
                   state_home(r.platform.environment("XDG_STATE_HOME"), r.platform.environment("HOME")));
    if (program.is_open())
        read_container(r.book, r.heap, std::move(program), r.book_offset);
    else
        read_container(r.book, r.heap, r.args.program_file, r.book_offset);

    const std::string startup_program = r.book.header.startup_program;
    // A non-empty argument suppresses the startup program, even when it turns out to name no
    // chapter.
    if (!startup_program.empty() && !has_argument1(r))
        run_program(r.screen, r.heap, r.swap_hooks, startup_program);
    if (r.book.prefix.font_offset != 0)
        load_font(r.font, r.heap, r.book, r.platform);
    r.requested_chapter = 0;

    if (r.book.chapter_count() == 1) {
        r.book.current_chapter = 1;
        show_chapter(r);
        release_current_record(r.book);
    } else {
        if (has_argument1(r))
            take_requested_chapter(r);
        chapter_menu(r);
    }

    // The book, the positions and the font are given up before the exit program runs.
    close_book(r.book);
    r.positions.block.reset();
    if (r.font.font_loaded)
        r.font.font_data.reset();
    const std::string exit_program = r.book.header.exit_program;
    if (!exit_program.empty())
        run_program(r.screen, r.heap, r.swap_hooks, exit_program);
    r.screen.restore_video();
}

} // namespace octavo
