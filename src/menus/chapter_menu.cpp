// The chapter menu (first cut: the direct path only).
#include "menus/chapter_menu.h"

#include "startup/reader.h"

namespace octavo {

void draw_title_screen(Reader&) {}

void chapter_menu(Reader& r)
{
    if (r.open_requested) {
        open_chapter(r, r.requested_chapter, true);
        show_chapter(r);
        release_current_record(r);
    }
}

} // namespace octavo
