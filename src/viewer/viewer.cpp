// The chapter viewer (first cut: leaves at once).
#include "viewer/viewer.h"

#include "startup/reader.h"

namespace octavo {

void view_chapter(Reader&) {}
void show_help(Reader&) {}

} // namespace octavo
