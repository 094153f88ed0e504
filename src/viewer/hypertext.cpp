// The H command: the words of the screen, the word list, and their definitions.
#include "viewer/hypertext.h"

#include <algorithm>
#include <array>

#include "format/markup.h"
#include "menus/pick_list.h"
#include "screen/message_bar.h"
#include "viewer/definition_window.h"
#include "viewer/definitions_index.h"
#include "viewer/viewer.h"

namespace octavo {

namespace {

constexpr std::string_view not_defined = "That word is not defined.";
constexpr size_t word_entry_size = max_word_length + 1;

constexpr size_t word_slots = std::tuple_size_v<decltype(ViewerState::screen_words)>;

// The words of the list: each word of the screen once, in screen order. Case counts here.
// The screen's words stay as drawn, so that a click finds a repeated one where it stands.
struct ListedWords {
    std::array<const std::string*, word_slots> words{};
    int count = 0;
};

ListedWords listed_words(const ViewerState& state)
{
    ListedWords list;
    const size_t drawn = std::min<size_t>(state.screen_word_count, word_slots);
    for (size_t i = 0; i < drawn; ++i) {
        const std::string& word = state.screen_words[i].word;
        const auto listed = list.words.begin() + list.count;
        if (std::find_if(list.words.begin(), listed, [&](const std::string* w) { return *w == word; }) == listed)
            list.words[static_cast<size_t>(list.count++)] = &word;
    }
    return list;
}

using WordEntries = std::array<uint8_t, word_slots * word_entry_size>;

// The words as pick-list entries of 31 bytes.
WordEntries word_entries(const ListedWords& list)
{
    WordEntries block{};
    for (size_t i = 0; i < static_cast<size_t>(list.count); ++i) {
        const std::string& w = *list.words[i];
        const size_t len = std::min<size_t>(w.size(), max_word_length);
        block[i * word_entry_size] = static_cast<uint8_t>(len);
        std::copy_n(w.begin(), len, block.begin() + static_cast<std::ptrdiff_t>(i * word_entry_size + 1));
    }
    return block;
}

DefinitionsBlock definitions_of(Book& book) { return {book.file, book.prefix.definitions_offset}; }

// Looks the word up and shows its definition; false when the command ends here.
bool define(const ViewerContext& v, const DefinitionIndex& index, ViewerState& state, const std::string& word)
{
    state.definition_index = static_cast<int16_t>(look_up_word(index, word));
    if (state.definition_index == 0) {
        message_bar(v.screen, not_defined);
        return false;
    }
    const DefinitionDisplay display{v.screen, v.heap, definitions_of(v.book), v.swap_hooks};
    const bool shown = show_definition(display, index, state.definition_index);
    // The window, or the programs it ran, may have changed the character set.
    if (shown && v.font.font_loaded)
        apply_font(v.font, v.heap, v.screen.platform());
    return shown;
}

} // namespace

void show_hypertext_word(const ViewerContext& v, ViewerState& state, const std::string& word)
{
    if (v.book.prefix.definitions_offset == 0)
        return;
    const DefinitionIndex index = read_definition_index(definitions_of(v.book), v.heap);
    define(v, index, state, word);
}

void show_hypertext(const ViewerContext& v, ViewerState& state)
{
    if (v.book.prefix.definitions_offset == 0 || state.screen_word_count == 0)
        return;
    const DefinitionIndex index = read_definition_index(definitions_of(v.book), v.heap);

    // One word opens at once; so does a screen that repeats one word, once H has listed it.
    const ListedWords list = listed_words(state);
    if (state.screen_word_count == 1 || (state.words_listed && list.count == 1)) {
        define(v, index, state, *list.words[0]);
        return;
    }
    state.words_listed = true;
    const auto entries = word_entries(list);
    int choice = 1;
    int top = 1;
    for (;;) {
        const PickListResult picked =
            pick_list(v.screen, v.pick_list, entries, max_word_length, list.count, choice, top);
        choice = picked.choice;
        top = picked.top;
        v.pick_list.tagging = false;
        if (picked.last_key == key::esc || picked.last_key == key::mouse_right)
            return;
        if (!define(v, index, state, *list.words[static_cast<size_t>(choice - 1)]))
            return;
    }
}

} // namespace octavo
