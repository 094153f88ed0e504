// The character generator through KDFONTOP and the unicode map ioctls; a terminal emulator
// answers neither, so there the adapter tests fail and nothing is allocated.
#include "platform/terminal/console_font.h"
#include "platform/terminal/terminal_platform_impl.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "format/cp437.h"

namespace octavo::terminal {

namespace {

constexpr unsigned pitch = 32;     // rows the kernel keeps per character in a font buffer
constexpr unsigned max_width = 32; // bytes per row up to 4
constexpr unsigned max_count = 512;

// The sizes in `op` are limits going in and the font's real sizes coming out, so save can add a
// buffer and pass the same `op` on.
bool font_geometry(int fd, console_font_op& op)
{
    op = {};
    op.op = KD_FONT_OP_GET;
    op.width = max_width;
    op.height = pitch;
    op.charcount = max_count;
    op.data = nullptr; // only the sizes
    return ioctl(fd, KDFONTOP, &op) == 0;
}

// The old map is cleared first because PIO_UNIMAP adds to what is there: stale entries would
// otherwise go on pointing at the replaced font.
bool set_map(int fd, std::vector<unipair>& entries)
{
    unimapinit init{};
    if (ioctl(fd, PIO_UNIMAPCLR, &init) != 0)
        return false;
    unimapdesc desc{static_cast<unsigned short>(entries.size()), entries.data()};
    return ioctl(fd, PIO_UNIMAP, &desc) == 0;
}

} // namespace

std::vector<uint8_t> kernel_font_data(const uint8_t* patterns, int height)
{
    std::vector<uint8_t> data(256 * pitch, 0);
    const auto rows = static_cast<size_t>(std::clamp(height, 0, static_cast<int>(pitch)));
    // The source steps by `height`, the result by 32: at height 16, character 65 goes from offset
    // 1040 to 2080, and its last 16 rows stay zero.
    for (size_t c = 0; c < 256; ++c)
        std::memcpy(data.data() + c * pitch, patterns + c * static_cast<size_t>(height), rows);
    return data;
}

std::vector<unipair> cp437_unicode_map()
{
    std::vector<unipair> entries;
    std::set<char32_t> seen;
    for (int i = 0; i < 256; ++i) {
        const auto byte = static_cast<uint8_t>((i + 0x20) & 0xFF); // printable bytes first
        const char32_t glyph = cp437_to_unicode(byte);
        // A unipair holds 16 bits, so a higher glyph cannot be entered; one already seen keeps its
        // earlier byte.
        if (glyph > 0xFFFF || !seen.insert(glyph).second)
            continue;
        entries.push_back({static_cast<unsigned short>(glyph), byte});
    }
    return entries;
}

bool ConsoleFont::available(int fd)
{
    int keyboard = 0;
    if (ioctl(fd, KDGKBTYPE, &keyboard) != 0)
        return false;
    console_font_op op{};
    // The book's font is set 8 pixels wide with one byte a row, so a console with wider characters
    // does not qualify.
    return font_geometry(fd, op) && op.width <= 8 && op.height <= pitch;
}

int ConsoleFont::height(int fd)
{
    console_font_op op{};
    if (!font_geometry(fd, op) || op.height == 0)
        return 16;
    return static_cast<int>(op.height);
}

bool ConsoleFont::save(int fd)
{
    console_font_op op{};
    if (!font_geometry(fd, op))
        return false;
    width_ = op.width;
    height_ = op.height;
    count_ = op.charcount;
    // Rows are whole bytes: 256 characters 8 wide take 1 * 32 * 256 = 8192 bytes, while 9 wide
    // would take two bytes a row and twice that.
    font_.assign(static_cast<size_t>((width_ + 7) / 8) * pitch * count_, 0);
    op.op = KD_FONT_OP_GET;
    op.data = font_.data();
    if (ioctl(fd, KDFONTOP, &op) != 0)
        return false;

    unimapdesc desc{0, nullptr};
    // The result is ignored since this call is expected to fail where there are entries; only the
    // count it leaves in `desc` matters.
    ioctl(fd, GIO_UNIMAP, &desc); // asks for the number of entries (ENOMEM with it)
    map_.assign(desc.entry_ct, unipair{});
    desc.entries = map_.data();
    if (ioctl(fd, GIO_UNIMAP, &desc) != 0)
        return false;
    map_.resize(desc.entry_ct);
    return true;
}

void ConsoleFont::load(int fd, const uint8_t* patterns, int height)
{
    if (height <= 0 || static_cast<unsigned>(height) > pitch)
        return;
    // Saved once, before the first book font goes in: a later save would take the book's font for
    // the console's own. Where saving fails nothing is replaced, as it could not be put back, and
    // the next load tries again.
    if (!have_original_) {
        if (!save(fd))
            return;
        have_original_ = true;
    }
    book_ = kernel_font_data(patterns, height);
    book_height_ = static_cast<unsigned>(height);
    show_book_font(fd);
}

bool ConsoleFont::show_book_font(int fd)
{
    console_font_op op{};
    op.op = KD_FONT_OP_SET;
    op.width = 8;
    op.height = book_height_;
    op.charcount = 256;
    op.data = book_.data();
    if (ioctl(fd, KDFONTOP, &op) != 0)
        return false;
    // Set as soon as the font is in, before the map, so that restore still acts where the map is
    // refused.
    showing_book_ = true;
    std::vector<unipair> map = cp437_unicode_map();
    set_map(fd, map);
    return true;
}

void ConsoleFont::restore(int fd)
{
    // Makes a second restore harmless and leaves a console alone that never got the book's font.
    if (!showing_book_)
        return;
    showing_book_ = false;
    console_font_op op{};
    op.op = KD_FONT_OP_SET;
    op.width = width_;
    op.height = height_;
    op.charcount = count_;
    op.data = font_.data();
    ioctl(fd, KDFONTOP, &op);
    if (!map_.empty())
        set_map(fd, map_);
}

void ConsoleFont::reload(int fd)
{
    // Needs an earlier load that saved the original and kept the book's patterns; while the book's
    // font is showing there is nothing to do.
    if (have_original_ && !book_.empty() && !showing_book_)
        show_book_font(fd);
}

bool TerminalPlatform::adapter_tests_pass() { return ConsoleFont::available(STDOUT_FILENO); }

int TerminalPlatform::font_height() { return ConsoleFont::height(STDOUT_FILENO); }

void TerminalPlatform::load_font(const uint8_t* patterns, int height)
{
    console_font_.load(STDOUT_FILENO, patterns, height);
}

void TerminalPlatform::show_book_font(bool shown)
{
    // The choice is recorded even while inactive, but the console is touched only when `active_`
    // is set.
    book_font_off_ = !shown;
    if (!active_)
        return;
    if (shown)
        console_font_.reload(STDOUT_FILENO);
    else
        console_font_.restore(STDOUT_FILENO);
}

} // namespace octavo::terminal
