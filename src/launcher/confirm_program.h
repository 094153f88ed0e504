// The question before a program that a book names is run.
#pragma once

#include <string_view>

namespace octavo {

struct Reader;

// Shows the command line as it stands and waits for y or n; true for y.
bool confirm_program(Reader& r, std::string_view command);

} // namespace octavo
