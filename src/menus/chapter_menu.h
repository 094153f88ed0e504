// The chapter menu: title screen, the list of chapters, and reading chapter after chapter.
#pragma once

namespace octavo {

struct Reader;

void chapter_menu(Reader& r);
void draw_title_screen(Reader& r);

} // namespace octavo
