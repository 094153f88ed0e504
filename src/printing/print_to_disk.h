// Print to disk: the chapter as a text file under a typed name.
#pragma once

namespace octavo {

struct Reader;

void print_to_disk(Reader& r);

} // namespace octavo
