// Deterministic prose-like text: a fixed word list drawn by a small linear congruential
// generator, so every run and every machine measures the same bytes.
#include "sample_text.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "pack/text_coding.h"

namespace octavo::bench {

namespace {

// Changing, adding or reordering a word changes the text of every benchmark built on it, and
// results can no longer be compared with earlier ones.
constexpr std::array<std::string_view, 56> words = {
    "the",    "reader", "screen",  "of",     "and",     "a",      "chapter", "line",
    "to",     "in",     "modem",   "Press",  "key",     "is",     "with",    "book",
    "when",   "text",   "menu",    "1990",   "printer", "which",  "Quick",   "DOS",
    "memory", "(see",   "page)",   "for",    "files,",  "every",  "bytes;",  "it",
    "shows",  "more:",  "zone",    "jumps",  "Xmodem",  "quiz",   "#42",     "\"help\"",
    "BAUD",   "F1-F10", "v2.3",    "[Esc]",  "Kilobyte", "ZIP",   "/KV",     "$FFFF",
    "Wyoming", "jazz",  "QWERTY",  "Vt100",  "x=y+z",   "50%",    "@home",   "Fig.7",
};

struct Lcg {
    uint32_t state = 12345;
    // The comma operator makes the result the shifted bits, 0 to 32767, and not the state itself.
    // The unsigned arithmetic wraps at 32 bits by definition.
    uint32_t next() { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; }
};

} // namespace

// The generator is local and starts from the same seed, so equal arguments give equal lines.
std::vector<std::string> sample_lines(size_t max_coded_bytes, int max_lines, size_t width)
{
    Lcg lcg;
    pack::ByteCounts counts;
    std::vector<std::string> lines;
    while (static_cast<int>(lines.size()) < max_lines) {
        std::string line;
        while (true) {
            const std::string_view w = words[lcg.next() % words.size()];
            // At width 80, a line of 75 characters still takes "book" (75 + 1 + 4 = 80) but not
            // "Press" (81). The word that does not fit is dropped, not moved to the next line.
            if (line.size() + (line.empty() ? 0 : 1) + w.size() > width)
                break;
            if (!line.empty())
                line += ' ';
            line += w;
        }
        if (lcg.next() % 40 == 0)
            line.clear(); // paragraph break
        lines.push_back(line);
        // The code table depends on all the lines, so the whole text is coded again after each
        // one. The line that goes over the limit is taken back.
        if (pack::encode_text(lines, pack::choose_code_table(lines)).size() > max_coded_bytes) {
            lines.pop_back();
            break;
        }
    }
    return lines;
}

} // namespace octavo::bench
