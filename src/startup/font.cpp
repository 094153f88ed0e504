// The custom character set (first cut: never applied).
#include "startup/font.h"

#include "startup/reader.h"

namespace octavo {

void load_font(Reader& r) { r.font.font_loaded = false; }
void apply_font(Reader&) {}

} // namespace octavo
