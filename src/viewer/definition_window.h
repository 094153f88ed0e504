// One definition: its coded text decoded, then shown in a framed window or run as programs.
#pragma once

#include <string>
#include <string_view>

#include "base/heap.h"
#include "format/decoder.h"
#include "format/markup.h"
#include "launcher/launcher.h"
#include "screen/screen.h"
#include "viewer/definitions_index.h"

namespace octavo {

constexpr size_t definition_area_size = 1560;   // 19 line slots of 82 bytes

// What showing a definition takes: the screen, the heap for its text, the block it is read
// from, and the hooks for the programs it may run.
struct DefinitionDisplay {
    Screen& screen;
    Heap& heap;
    DefinitionsBlock block;
    const SwapHooks& swap_hooks;
};

// Handles entry `entry` of the index. False when the definition is refused: a coded text
// longer than the 2000-byte buffer is not read at all, and a message says so.
bool show_definition(const DefinitionDisplay& d, const DefinitionIndex& index, int entry);

// Lines 1..count of `lines`: any program line among them runs the program lines, in order,
// and no text is shown; otherwise the window.
void present_definition(const DefinitionDisplay& d, LineArea lines, int count, int width, int fg, int bg);

// The framed window over the screen, sized from `width` and the lines up to the last one
// that is not a single blank; it waits for a key and closes.
void definition_window(Screen& screen, LineArea lines, int count, int width, int fg, int bg);

// The command of a program line: from its fourth character, the first comma a blank.
std::string definition_command(std::string_view line);
void run_definition_program(const DefinitionDisplay& d, std::string_view line);

} // namespace octavo
