// The colour-name table, one for the manifest's reader and its writer.
#include "pack/colours.h"

#include <array>

namespace octavo::pack {

namespace {

// Indexed by the colour's number.
constexpr std::array<const char*, 16> colour_names = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light-grey",
    "dark-grey", "light-blue", "light-green", "light-cyan", "light-red", "light-magenta", "yellow", "white"};

} // namespace

std::optional<uint8_t> colour_number(std::string_view name)
{
    std::string n(name);
    for (auto pos = n.find("gray"); pos != std::string::npos; pos = n.find("gray"))
        n.replace(pos, 4, "grey");
    for (size_t i = 0; i < colour_names.size(); ++i)
        if (n == colour_names[i])
            return static_cast<uint8_t>(i);
    return std::nullopt;
}

std::string colour_name(uint8_t colour) { return colour < 16 ? colour_names[colour] : std::to_string(colour); }

} // namespace octavo::pack
