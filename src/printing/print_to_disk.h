// Print to disk: the chapter as a text file under a typed name.
#pragma once

#include <string>

namespace octavo {

struct Reader;
class Screen;

void print_to_disk(Reader& r);
// True when the name may be used for writing; on false the reader has been told why.
bool valid_file_name(Screen& screen, const std::string& name);
// True when the name holds "*" or "?"; then the reader has been told once.
bool has_wild_cards(Screen& screen, const std::string& name);

} // namespace octavo
