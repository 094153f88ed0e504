// Headless viewer runs: a one-chapter book, the screen as it stood at every key, and a
// hook that runs while the reader waits for a key.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run/run_sequence.h"
#include "support/reader_fixture.h"

namespace octavo::testing {

// Keeps the presented screen as each input event was taken.
class WatchedPlatform : public ScriptedPlatform {
public:
    std::vector<VideoMemory> frames;
    std::function<void()> while_waiting; // runs as the reader waits for the next event

    InputEvent read_event(int timeout_ms) override
    {
        frames.push_back(presented());
        if (while_waiting)
            while_waiting();
        return ScriptedPlatform::read_event(timeout_ms);
    }
};

// Colours of the test chapters: text 7 on 1, emphasis 14, links 15 on 4, status 0 on 3.
constexpr uint8_t text_attr = 0x17;
constexpr uint8_t emphasis_attr = 0x1E;
constexpr uint8_t link_attr = 0x4F;
constexpr uint8_t hit_attr = 0x4E;
constexpr uint8_t status_attr = 0x30;

inline pack::BookSource one_chapter(std::vector<std::string> lines, bool print = false, bool positions = true)
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Only", std::move(lines)));
    b.chapters.back().record.print_enabled = print;
    b.chapters.back().record.positions_enabled = positions;
    return b;
}

// A book bound under `name` in a temporary current directory, read by the whole run sequence.
struct ViewerRun {
    CurrentTempDir dir;
    WatchedPlatform platform;
    std::string book_path;
    std::unique_ptr<Reader> reader;

    explicit ViewerRun(const pack::BookSource& book, const std::string& name = "BOOK")
    {
        book_path = dir.file(name);
        write_file(book_path, pack::bind_book(fake_reader(), book));
        reader = headless_reader(platform, book_path);
    }

    Reader& r() { return *reader; }
    int run() { return run_to_end(*reader, run_sequence); }
    ViewerRun& keys(std::initializer_list<int> codes)
    {
        for (int k : codes)
            platform.key(k);
        return *this;
    }
    ViewerRun& type(std::string_view text)
    {
        platform.type(text);
        return *this;
    }

    // The screen when event i (from 0) was read; the last one when i is negative.
    const VideoMemory& frame(int i) const
    {
        return i < 0 ? platform.frames.at(platform.frames.size() + i) : platform.frames.at(i);
    }
    std::string row(int row, int i = -1) const
    {
        std::string s;
        for (int col = 1; col <= screen_cols; ++col)
            s.push_back(static_cast<char>(frame(i).at(col, row).ch));
        return s;
    }
    std::string positions_file() const { return dir.file("BOOK.BMK"); }
};

// The status field of a status row: columns 7 to 18 up to the first blank.
inline std::string position_of(const std::string& status_row)
{
    const std::string field = status_row.substr(6, 12);
    return field.substr(0, field.find(' '));
}

inline std::vector<uint8_t> positions_bytes(std::initializer_list<std::pair<int, int16_t>> entries)
{
    std::vector<uint8_t> bytes(500, 0);
    for (auto [chapter, value] : entries) {
        bytes[(chapter - 1) * 2] = static_cast<uint8_t>(value);
        bytes[(chapter - 1) * 2 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
    }
    return bytes;
}

} // namespace octavo::testing
