// Fuzzes the positions file: any bytes as BOOK.BMK, then each chapter of a small book
// opened directly, resumed and left. A save writes exactly 500 bytes and changes only the
// entry of the chapter left; a file too short ends the run with error 100 and stays as it was.
#include <fstream>

#include "fuzz_book.h"
#include "pack/binding.h"
#include "run/main_line.h"
#include "run/run_sequence.h"

using namespace octavo;

namespace {

constexpr const char* positions_name = "BOOK.BMK";

std::vector<uint8_t> book_container()
{
    pack::BookSource b;
    const std::vector<std::vector<std::string>> texts = {{}, {"one", "two", "three"}, std::vector<std::string>(100, "line")};
    for (size_t i = 0; i < texts.size(); ++i) {
        pack::ChapterSource c;
        c.record.title = "Chapter " + std::to_string(i + 1);
        c.record.positions_enabled = i != 0;
        c.record.text_fg = 7;
        c.lines = texts[i];
        b.chapters.push_back(c);
    }
    const auto program = pack::bind_book(std::vector<uint8_t>(fuzz::book_offset, 0x90), b);
    return {program.begin() + fuzz::book_offset, program.end() - 4};
}

std::optional<std::vector<uint8_t>> read_positions()
{
    std::ifstream in(positions_name, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int16_t entry(const std::vector<uint8_t>& file, int chapter)
{
    return static_cast<int16_t>(file[(chapter - 1) * 2] | (file[(chapter - 1) * 2 + 1] << 8));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<uint8_t> container = book_container();
    fuzz::clear_work_directory();
    fuzz::program_file().replace(fuzz::program_file_for(container));
    {
        std::ofstream out(positions_name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (int chapter = 1; chapter <= 3; ++chapter) {
        const auto before = read_positions();
        ScriptedPlatform platform;
        platform.answer('y').key(208).key(27); // resume when asked, one line down, leave
        fuzz::script_quit(platform);
        auto reader = fuzz::make_reader(platform, std::to_string(chapter));
        int code = -1;
        try {
            initialise_services(*reader);
            code = run_to_end(*reader, run_sequence);
        } catch (const ScriptExhausted&) {
            FUZZ_REQUIRE(false); // the quit keys always end a run
        }
        const auto after = read_positions();
        FUZZ_REQUIRE(before && after);
        if (before->size() < positions_file_size) {
            FUZZ_REQUIRE(code == 1 && *after == *before);
            return 0;
        }
        FUZZ_REQUIRE(code == 0);
        if (chapter == 1) { // positions not enabled: the file is not written
            FUZZ_REQUIRE(*after == *before);
            continue;
        }
        FUZZ_REQUIRE(after->size() == positions_file_size);
        for (int other = 1; other <= max_chapters; ++other)
            if (other != chapter)
                FUZZ_REQUIRE(entry(*after, other) == entry(*before, other));
        FUZZ_REQUIRE(entry(*after, chapter) >= 1 && entry(*after, chapter) <= 100);
    }
    return 0;
}
