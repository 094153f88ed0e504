// Reading positions: the .BMK file of top lines.
#include "book/positions.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "platform/file_lock.h"
#include "platform/files.h"

namespace octavo {

namespace {
constexpr int chapter_slots = static_cast<int>(positions_file_size / 2);

void place_positions(ReadingPositions& positions, const std::string& argument0,
                     const std::optional<std::string>& state_home)
{
    // The name an older reader gave the file beside its book: the first eight characters.
    const std::string beside = first_characters(whole_name_part(argument0), 8) + ".BMK";
    positions.directory.clear();
    positions.file_name = beside;
    // Only a file counts as positions kept there: a link may have come with the book.
    if (!state_home || is_regular_file_entry(beside))
        return;
    positions.directory = *state_home + "/" + positions_directory_name;
    const std::string extension = ".BMK";
    positions.file_name = positions.directory + "/" +
                          name_cut_to(whole_name_part(argument0), file_name_limit - extension.size()) + extension;
}

// A link in the state directory is how a user keeps the file elsewhere, when it is the user's
// own; one in the current directory may have come unpacked with the book, and leads nowhere.
LinkRule link_rule(const ReadingPositions& positions)
{
    return positions.directory.empty() ? LinkRule::not_followed : LinkRule::followed_when_own;
}

// False for no entry, for a link the file's rule does not follow, and for one followed to no
// file: a link made before the file it leads to, which the first save makes.
bool holds_positions(const ReadingPositions& positions)
{
    return path_exists(positions.file_name) && !link_not_followed(positions.file_name, link_rule(positions)) &&
           !leads_to_no_entry(positions.file_name);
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
    unsaved.set(static_cast<size_t>(chapter - 1));
}

void load_positions(ReadingPositions& positions, const std::string& argument0,
                    const std::optional<std::string>& state_home)
{
    place_positions(positions, argument0, state_home);
    if (!holds_positions(positions))
        return;
    BinaryFile file = BinaryFile::open_named_for_reading(positions.file_name);
    file.read_exact(positions.block.bytes().first(positions_file_size));
    file.close();
}

void save_positions(ReadingPositions& positions)
{
    if (!positions.directory.empty())
        make_directories(positions.directory, 0700);
    const DirectoryLock turn(positions.directory);
    const auto ours = positions.block.bytes().first(positions_file_size);
    // The file as it is now: another reader of the book may have stored other chapters since
    // this one read it, and a file deleted meanwhile has forgotten them. Where it cannot be
    // read whole, this run's block stands.
    std::array<uint8_t, positions_file_size> merged;
    std::copy(ours.begin(), ours.end(), merged.begin());
    std::string why;
    if (!holds_positions(positions)) {
        merged.fill(0);
    } else if (auto now = BinaryFile::open_regular_for_reading(positions.file_name, why)) {
        std::array<uint8_t, positions_file_size> theirs;
        if (now->read_some(theirs) == theirs.size())
            merged = theirs;
        now->close();
    }
    for (size_t i = 0; i < positions.unsaved.size(); ++i)
        if (positions.unsaved[i])
            std::copy_n(ours.begin() + 2 * i, 2, merged.begin() + 2 * i);
    replace_file_contents(positions.file_name, merged, link_rule(positions));
    positions.unsaved.reset();
}

} // namespace octavo
