// The swapping executor (first cut: nothing to release at the end).
#include "launcher/swap_executor.h"

#include "startup/reader.h"

namespace octavo {

void install_swap_executor(Reader&) {}

} // namespace octavo
