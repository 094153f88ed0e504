// Message bar, key waits, pauses and console colours.
#include "screen/message_bar.h"

#include "base/run_time_error.h"

namespace octavo {

void message_bar(Screen& screen, std::string_view text)
{
    screen.hide_cursor();
    screen.open_window(1, 18, 80, 20, 14, 4, 2);
    screen.write_centered(1, 80, 19, 14, 4, text);
    wait_key(screen);
    screen.close_window();
    screen.hide_cursor();
}

void wait_key(Screen& screen)
{
    for (;;) {
        // Any typed character ends it, one beyond ASCII too, although its PC byte is
        // also the number of a mouse event; and any button, the middle one too.
        bool typed = false;
        const int k = screen.get_key_or_character(typed);
        if (typed || k < key::mouse_up || k > key::mouse_right_move)
            return;
    }
}

void pause(Screen& screen, int32_t ms)
{
    Platform& platform = screen.platform();
    screen.present();
    const uint32_t start = platform.ticks();
    bool button_down = false;
    for (;;) {
        button_down = platform.mouse_buttons().any();
        if (button_down)
            break;
        if (ms > 0) {
            const double elapsed = static_cast<double>(platform.ticks() - start) / 18.2 * 1000.0;
            if (elapsed > ms)
                break;
        }
        // Poll in short steps as the BIOS loop does, without burning the processor.
        using K = InputEvent::Kind;
        const InputEvent e = platform.read_event(10);
        if (e.kind == K::break_key)
            raise_run_time_error(error_code::break_key);
        if (e.kind == K::terminate)
            throw Terminated{e.code};
        if (e.kind == K::character || e.kind == K::extended || e.kind == K::mouse_left ||
            e.kind == K::mouse_right || e.kind == K::mouse_middle)
            break;
    }
    if (button_down)
        while (platform.mouse_buttons().any())
            platform.read_event(10);
    platform.flush_input();
}

void set_colours(Screen& screen, int fg, int bg)
{
    uint8_t attr = static_cast<uint8_t>(((bg % 8) << 4) | (fg % 16));
    if (fg >= 16)
        attr |= 0x80;
    screen.set_console_attribute(attr);
}

} // namespace octavo
