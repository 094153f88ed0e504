// Hypertext definitions: the H command over the hypertext words of the screen.
#pragma once

#include <string>

namespace octavo {

struct ViewerContext;
struct ViewerState;

// The H command: one word opens its definition at once; several are offered in the pick
// list, which comes back after each definition until it is left. The definitions index
// lives only during the call: when it returns the heap is as it was. The caller keeps
// the screen in its own slot and restores it afterwards.
void show_hypertext(const ViewerContext& v, ViewerState& state);
// A click on a hypertext word: its definition, as H shows a screen's only word.
void show_hypertext_word(const ViewerContext& v, ViewerState& state, const std::string& word);

} // namespace octavo
