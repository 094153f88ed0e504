// The companion tools' table: which keep their arguments after the switch.
#include "launcher/tool_command.h"

#include <string_view>

#include "base/text.h"

namespace octavo {

namespace {

struct Tool {
    std::string_view name;
    bool keeps_arguments;
};

constexpr Tool tools[] = {
    {"RORODE", true}, {"VADUVER", true}, {"ZIREDE", false}, {"ZIDUDAZ", true}, {"VUVAZERE", false},
};

} // namespace

void map_tool_command(std::string& command)
{
    const size_t blank = command.find(' ');
    const std::string program = command.substr(0, blank);
    // From the first blank on, that blank included: two blanks then follow the switch.
    const std::string rest = blank == std::string::npos ? std::string() : command.substr(blank);
    const std::string name = upper_case(program_name_part(program));
    for (const Tool& tool : tools) {
        if (name != tool.name)
            continue;
        command = program + " /KV";
        if (tool.keeps_arguments && !rest.empty())
            command += " " + rest;
        return;
    }
}

} // namespace octavo
