// The character generator on a terminal: a terminal emulator cannot take a font of ours.
#include "platform/terminal/terminal_platform_impl.h"

namespace octavo::terminal {

bool TerminalPlatform::adapter_tests_pass() { return false; }

int TerminalPlatform::font_height() { return 16; }

void TerminalPlatform::load_font(const uint8_t* /*patterns*/, int /*height*/) {}

} // namespace octavo::terminal
