// The five companion tools and the command form they take.
#pragma once

#include <string>

namespace octavo {

// Gives a companion tool its " /KV" switch, in place; any other command stays as it is.
void map_tool_command(std::string& command);

} // namespace octavo
