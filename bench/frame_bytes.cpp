// The frame encoder's bytes for many terminals and many frames: per terminal set-up the
// number of frames, their total bytes and one hash of all of them, so that two builds of the
// encoder can be compared by a diff of their output. With --frames every frame's size and
// hash as well, to find the frame where two builds part.
#include <curses.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/frame_encoder.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminfo_entry.h"
#include "screen_frames.h"
#include "support/ansi_caps.h"
#include "unit/terminal_frames.h"

namespace {

using namespace octavo;
using namespace octavo::terminal;
using namespace octavo::terminal::emulated;

// The result can go back in as h, so hashing frames one after another gives the same value as
// hashing them joined together. An empty view returns h unchanged, which is how main gets its
// start value.
uint64_t fnv1a(std::string_view bytes, uint64_t h = 1469598103934665603ull)
{
    // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
    // would disturb the upper bits of the hash too.
    for (const char c : bytes)
        h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    return h;
}

struct Frame {
    VideoMemory video;
    CursorState cursor{1, 1, false};
    bool release_before = false; // the terminal given back and taken again first
};

// The test frames of every kind, in the order the encoder's tests show them.
void frames_of_every_kind(std::vector<Frame>& out)
{
    // The plain name would find the function being defined here, which takes an argument, so the
    // one in emulated has to be qualified.
    for (const emulated::ShownFrame& f : emulated::frames_of_every_kind())
        out.push_back({f.video, f.cursor});
}

// A reader's keys through the benchmark chapter: lines and pages down and up, the ends.
void frames_of_reading(std::vector<Frame>& out)
{
    bench::ViewerBench reader;
    const int last_top = 790 - 23;
    int top = 1;
    out.push_back({reader.frame(top)});
    // 31 pages take top from 1 to 745; one more would be 769, past last_top. The single steps then
    // go up to 685 and back to 745.
    for (; top + 24 <= last_top; top += 24)
        out.push_back({reader.frame(top + 24)});
    for (int k = 0; k < 60; ++k)
        out.push_back({reader.frame(--top)});
    for (int k = 0; k < 60; ++k)
        out.push_back({reader.frame(++top)});
    out.push_back({reader.frame(1)});
    out.push_back({reader.frame(last_top)});
    for (int k = 0; k < 10; ++k)
        out.push_back({reader.frame(last_top - 24 * (k + 1))});
    Frame again{reader.frame(300)};
    again.release_before = true; // a child program ran
    out.push_back(again);
    out.push_back({reader.frame(301)});
}

void frames_of_test_screens(std::vector<Frame>& out)
{
    for (const int top : {1, 2, 3, 2, 26, 27, 28, 100, 101, 100, 99, 124})
        out.push_back({viewer_screen(top, 0x30, 0x07)});
    // Each top comes twice, with tail -1 and then 14, so every other change leaves the top line
    // alone.
    for (const int top : {100, 101, 102, 101, 100})
        for (const int tail : {-1, 14})
            out.push_back({viewer_screen(top, 0x07, 0x70, tail)});
    // push_back copies v, so each frame keeps the screen as it was at that moment, whatever is
    // written to v afterwards.
    VideoMemory v = viewer_screen(1);
    out.push_back({v});
    v.at(7, 25).ch = '2';
    out.push_back({v, CursorState{7, 25, true}});
    v.at(1, 25) = Cell{'X', 0x07};
    out.push_back({v});
}

struct SetUp {
    std::string name;
    TerminalCaps caps;
    bool starts_known_blank = false; // as the presenter does in a larger terminal
};

// The capabilities of terminfo entry `name`.
bool terminfo_of(const char* name, ColourDepth depth, TerminalCaps& caps)
{
    std::FILE* out = std::fopen("/dev/null", "w");
    const bool ok = load_terminfo(name, fileno(out));
    std::fclose(out);
    // terminfo_caps is given only the depth and works from the entry just loaded, so it has to run
    // before free_terminfo. On failure caps stays as it was.
    if (ok) {
        caps = terminfo_caps(depth);
        free_terminfo();
    }
    return ok;
}

// At most 68 set-ups: 12 from ansi_caps and up to four for each of the 14 terminfo rows. Entries
// the machine lacks drop out, so two outputs compare line by line only where the same entries are
// installed.
std::vector<SetUp> set_ups()
{
    std::vector<SetUp> s;
    const std::pair<const char*, ColourDepth> depths[] = {{"256", ColourDepth::xterm256},
                                                          {"16", ColourDepth::sixteen},
                                                          {"8", ColourDepth::eight},
                                                          {"mono", ColourDepth::none}};
    for (const auto& [name, depth] : depths) {
        s.push_back({std::string("ansi-") + name, ansi_caps(depth)});
        // Each variant starts from a new ansi_caps, so the flags cleared for one do not carry over
        // into the next.
        TerminalCaps older = ansi_caps(depth);
        older.erases_in_background = false;
        older.last_cell_safe = false;
        s.push_back({std::string("ansi-older-") + name, older});
        TerminalCaps no_rev = ansi_caps(depth);
        no_rev.reverse_with_colour = false;
        s.push_back({std::string("ansi-ncv-") + name, no_rev});
    }
    const std::pair<const char*, ColourDepth> entries[] = {
        {"xterm", ColourDepth::eight},           {"xterm-16color", ColourDepth::sixteen},
        {"xterm-256color", ColourDepth::xterm256}, {"screen", ColourDepth::eight},
        {"screen-256color", ColourDepth::xterm256}, {"tmux-256color", ColourDepth::xterm256},
        {"rxvt-unicode-256color", ColourDepth::xterm256}, {"putty-256color", ColourDepth::xterm256},
        {"linux", ColourDepth::eight},           {"vt100", ColourDepth::none},
        {"vt220", ColourDepth::none},            {"ansi", ColourDepth::eight},
        {"xterm-256color", ColourDepth::none},   {"linux", ColourDepth::none},
    };
    for (const auto& [term, depth] : entries) {
        TerminalCaps caps;
        if (!terminfo_of(term, depth, caps)) {
            // Goes to stderr to stay out of the output that is compared.
            std::fprintf(stderr, "no terminfo entry %s\n", term);
            continue;
        }
        // The depth is part of the name because xterm-256color and linux are each listed with two
        // depths.
        const std::string name = std::string(term) + "@" + std::to_string(static_cast<int>(depth));
        s.push_back({name, caps});
        struct Origin {
            int col, row;
            bool wider;
        };
        // An origin off column 0 is used only if the terminal has column_address or
        // column_forward; with neither, just 0,3 remains. The name gets the origin as a suffix, so
        // 10,2 with wider set ends in "+10,2w".
        for (const Origin o : {Origin{0, 3, false}, Origin{10, 2, true}, Origin{7, 0, true}})
            if (caps.column_address || caps.column_forward || o.col == 0)
                s.push_back({name + "+" + std::to_string(o.col) + "," + std::to_string(o.row) + (o.wider ? "w" : ""),
                             caps_at_origin(caps, o.col, o.row, o.wider), true});
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const bool each_frame = argc > 1 && std::strcmp(argv[1], "--frames") == 0;
    std::vector<std::pair<const char*, std::vector<Frame>>> sequences(3);
    sequences[0].first = "kinds";
    frames_of_every_kind(sequences[0].second);
    sequences[1].first = "reading";
    frames_of_reading(sequences[1].second);
    sequences[2].first = "screens";
    frames_of_test_screens(sequences[2].second);
    size_t all_bytes = 0;
    for (const SetUp& set_up : set_ups())
        for (const auto& [sequence, frames] : sequences) {
            TerminalModel model;
            // Every pair of set-up and sequence starts from a new model, so a difference in one
            // output line cannot spread to the next.
            const auto fresh = [&] {
                model = TerminalModel{};
                model.valid = set_up.starts_known_blank;
            };
            fresh();
            uint64_t hash = fnv1a("");
            size_t bytes = 0;
            for (size_t i = 0; i < frames.size(); ++i) {
                const Frame& f = frames[i];
                std::string out;
                // The release is encoded from the model as the last frame left it, and only then
                // is the model reset. Its bytes count towards this frame.
                if (f.release_before) {
                    out = encode_release(set_up.caps, model, screen_rows);
                    fresh();
                }
                // The model carries over from frame to frame, so the bytes depend on the frames
                // before. When two builds part, the first differing frame is the one to look at.
                out += encode_frame(set_up.caps, model, f.video, f.cursor);
                hash = fnv1a(out, hash);
                bytes += out.size();
                // This hash starts afresh for each frame, so frames with equal bytes match again
                // after a difference, which the running hash would not show.
                if (each_frame)
                    std::printf("  %s %s %zu %zu %016llx\n", set_up.name.c_str(), sequence, i, out.size(),
                                static_cast<unsigned long long>(fnv1a(out)));
            }
            all_bytes += bytes;
            std::printf("%-32s %-8s %4zu frames %8zu bytes %016llx\n", set_up.name.c_str(), sequence, frames.size(),
                        bytes, static_cast<unsigned long long>(hash));
        }
    std::printf("all %zu bytes\n", all_bytes);
    return 0;
}
