// Hypertext definitions (first cut: nothing shown).
#include "viewer/hypertext.h"

#include "startup/reader.h"

namespace octavo {

void show_hypertext(Reader&, ViewerState&) {}

} // namespace octavo
