// The question before a program that a book names is run.
#pragma once

#include <string_view>

#include "screen/screen.h"

namespace octavo {

// Shows the command line as it stands and waits for y or n; true for y.
bool confirm_program(Screen& screen, std::string_view command);

} // namespace octavo
