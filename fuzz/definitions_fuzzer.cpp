// Fuzzes the definitions block: header and index read, words looked up, the H command's
// list over the words of the index, and every definition decoded and shown. After each
// definition the heap is as it was. (The screen is not: a line wider than its window stays
// beside it until the viewer puts its screen back, as the H command does.)
#include "fuzz_book.h"
#include "pack/book_writer.h"
#include "format/byte_reader.h"
#include "run/main_line.h"
#include "viewer/definition_window.h"
#include "viewer/definitions_index.h"
#include "viewer/hypertext.h"
#include "viewer/viewer.h"

using namespace octavo;

namespace {

// Definitions shown one by one per input; the rest of a long index is only looked up.
constexpr int shown_per_input = 64;

// A one-chapter book with the fuzzed block behind its container, the prefix pointing at it.
std::vector<uint8_t> container_with(std::span<const uint8_t> block)
{
    pack::BookSource b;
    pack::ChapterSource c;
    c.record.title = "Words";
    c.record.text_fg = 7;
    c.lines = {"|Modem| and |modem|"};
    b.chapters.push_back(c);
    std::vector<uint8_t> container = pack::build_container(b, fuzz::book_offset);
    const uint32_t at = fuzz::book_offset + static_cast<uint32_t>(container.size());
    for (int i = 0; i < 4; ++i)
        container[1 + i] = static_cast<uint8_t>(at >> (8 * i));
    container.insert(container.end(), block.begin(), block.end());
    return container;
}

void keys(ScriptedPlatform& p, int count)
{
    for (int i = 0; i < count; ++i)
        p.key(' ');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::program_file().replace(fuzz::program_file_for(container_with({data, size})));
    ScriptedPlatform platform;
    auto reader = fuzz::make_reader(platform);
    Reader& r = *reader;
    try {
        initialise_services(r);
        read_container(r.book, r.heap, r.args.program_file, r.book_offset);
        r.book.coded_text.reset();
        const size_t heap_before = r.heap.bytes_in_use();

        ViewerState state;
        {
            const DefinitionsBlock block{r.book.file, r.book.prefix.definitions_offset};
            const DefinitionIndex index = read_definition_index(block, r.heap);
            FUZZ_REQUIRE(index.entry_count >= 0 && index.entry_count <= max_definitions);
            const int shown = std::min(index.entry_count, shown_per_input);
            for (int k = 1; k <= index.entry_count; ++k) {
                const DefinitionEntry e = index.entry(k);
                const int found = look_up_word(index, e.word);
                FUZZ_REQUIRE(found >= k && found <= index.entry_count);
                if (k <= static_cast<int>(state.screen_words.size())) {
                    state.screen_words[static_cast<size_t>(k - 1)].word = e.word;
                    state.screen_word_count = static_cast<uint8_t>(k);
                }
                if (k > shown)
                    continue;
                keys(platform, 2);
                const size_t heap_with_index = r.heap.bytes_in_use();
                state.definition_index = static_cast<int16_t>(k);
                try {
                    show_definition(DefinitionDisplay{r.screen, r.heap, block, r.swap_hooks}, index, k);
                } catch (const RunTimeError&) {
                    // a definition past the end of the file: a short read
                }
                FUZZ_REQUIRE(r.heap.bytes_in_use() == heap_with_index);
            }
        }
        FUZZ_REQUIRE(r.heap.bytes_in_use() == heap_before);

        // The H command over the index's own words: the list, a choice, the list again, leave.
        platform.key(key::enter).key(' ').key(key::down).key(key::enter).key(' ').key(key::esc);
        r.screen.save_screen(9);
        show_hypertext(r.viewer_context(), state);
        r.screen.restore_screen(9);
        r.screen.dispose_screen(9);
        FUZZ_REQUIRE(r.heap.bytes_in_use() == heap_before);
    } catch (const RunTimeError&) {
        // a block cut short or lying past the end of the file
    } catch (const ScriptExhausted&) {
        // the list or a window asked for more keys than scripted
    }
    return 0;
}
