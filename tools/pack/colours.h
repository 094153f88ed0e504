// The sixteen PC colours by name, as a manifest reads and writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace octavo::pack {

// The colour of a name ("light-blue", "light-gray" too) or nothing.
std::optional<uint8_t> colour_number(std::string_view name);
// Above 15 there is no name, so the number stands.
std::string colour_name(uint8_t colour);

} // namespace octavo::pack
