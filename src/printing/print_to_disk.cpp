// Print to disk (first cut: nothing written).
#include "printing/print_to_disk.h"

#include "startup/reader.h"

namespace octavo {

void print_to_disk(Reader&) {}

} // namespace octavo
