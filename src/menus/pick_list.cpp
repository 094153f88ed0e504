// The pick list (first cut: settings only).
#include "menus/pick_list.h"

#include "screen/screen.h"

namespace octavo {

PickListSettings PickListSettings::defaults(bool colour_display)
{
    PickListSettings s;
    if (!colour_display) {
        s.frame_fg = 15;
        s.frame_bg = 0;
        s.item_bg = 0;
        s.bar_bg = 0;
    }
    return s;
}

PickListResult pick_list(Screen&, const PickListSettings&, std::span<const uint8_t>, int, int, int choice, int top)
{
    return {choice, top, 27};
}

} // namespace octavo
