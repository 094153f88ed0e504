// Reading positions: the .BMK file of top lines.
#include "book/positions.h"

#include "base/text.h"
#include "platform/files.h"

namespace octavo {

namespace {
constexpr int chapter_slots = static_cast<int>(positions_file_size / 2);

void place_positions(ReadingPositions& positions, const std::string& argument0,
                     const std::optional<std::string>& state_home)
{
    // The name an older reader gave the file beside its book: the first eight characters.
    const std::string beside = whole_name_part(argument0).substr(0, 8) + ".BMK";
    positions.directory.clear();
    positions.file_name = beside;
    if (!state_home || path_exists(beside))
        return;
    positions.directory = *state_home + "/" + positions_directory_name;
    positions.file_name = positions.directory + "/" + whole_name_part(argument0) + ".BMK";
}

} // namespace

int16_t ReadingPositions::get(int chapter) const
{
    if (chapter < 1 || chapter > chapter_slots || !block)
        return 0;
    const uint8_t* p = block.data() + (chapter - 1) * 2;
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

void load_positions(ReadingPositions& positions, const std::string& argument0,
                    const std::optional<std::string>& state_home)
{
    place_positions(positions, argument0, state_home);
    if (!path_exists(positions.file_name))
        return;
    BinaryFile file = BinaryFile::open_named_for_reading(positions.file_name);
    file.read_exact(positions.block.bytes().first(positions_file_size));
    file.close();
}

void save_positions(const ReadingPositions& positions)
{
    if (!positions.directory.empty())
        make_directories(positions.directory, 0700);
    replace_file_contents(positions.file_name, positions.block.bytes().first(positions_file_size));
}

} // namespace octavo
