// Reading positions: the .BMK file of top lines, and the question whether to resume.
#include "startup/positions.h"

#include "platform/files.h"
#include "services/message_bar.h"
#include "services/text.h"
#include "startup/reader.h"
#include "viewer/viewer.h"

namespace octavo {

namespace {
// Keeps one 16-bit top line per chapter in a block that load_positions fills from disk and
// save_positions writes back whole; get and set reach into it by chapter number. The block must
// already hold 500 bytes before either file call, since neither allocates it. Only a yes in
// resume_prompt copies a saved value into the viewer state.
constexpr int chapter_slots = static_cast<int>(positions_file_size / 2);
} // namespace

int16_t ReadingPositions::get(int chapter) const
{
    if (chapter < 1 || chapter > chapter_slots || !block)
        return 0;
    const uint8_t* p = block.data() + (chapter - 1) * 2;
    // Low byte first, whatever the host's order: chapter 3 lies at bytes 4 and 5, and 0x2C, 0x01
    // there gives 300.
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

void ReadingPositions::set(int chapter, int16_t top_line)
{
    if (chapter < 1 || chapter > chapter_slots || !block)
        return;
    uint8_t* p = block.data() + (chapter - 1) * 2;
    p[0] = static_cast<uint8_t>(top_line);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(top_line) >> 8);
}

void load_positions(Reader& r)
{
    ReadingPositions& positions = r.positions;
    // Set before the existence check, so a first run without a file still has a name to save
    // under.
    positions.file_name = file_name_part(r.args.argument0) + ".BMK";
    if (!file_exists(positions.file_name))
        return;
    BinaryFile file = BinaryFile::open_for_reading(positions.file_name);
    file.read_exact(positions.block.bytes().first(positions_file_size));
    file.close();
}

void save_positions(Reader& r)
{
    replace_file_contents(r.positions.file_name, r.positions.block.bytes().first(positions_file_size));
}

void resume_prompt(Reader& r, ViewerState& state)
{
    Screen& screen = r.screen;
    screen.clear_screen();
    screen.hide_cursor();
    screen.open_window(12, 10, 69, 12, 14, 1, 2);
    screen.write_at(14, 11, 14, 1, "You have already started this Chapter. Resume (y/n) ?");
    for (;;) {
        const int k = screen.get_key();
        if (k == 'Y' || k == 'y') {
            state.top_line = r.positions.get(r.book.current_chapter);
            break;
        }
        if (k == 'N' || k == 'n')
            break;
    }
    screen.close_window();
}

} // namespace octavo
