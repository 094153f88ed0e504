// The Linux console's character generator: the book's font put in, the console's own font
// and unicode map kept to be put back.
#pragma once

#include <linux/kd.h>

#include <cstdint>
#include <vector>

namespace octavo::terminal {

// 256 patterns of `height` rows laid out as the kernel takes them: 32 rows a character.
std::vector<uint8_t> kernel_font_data(const uint8_t* patterns, int height);
// Every PC glyph to its byte (the first byte, where two share a glyph).
std::vector<unipair> cp437_unicode_map();

class ConsoleFont {
public:
    // True on a Linux virtual console in text mode, whose font can be read and replaced.
    static bool available(int fd);
    // Height in pixel rows of the console's characters now; 16 when it cannot be read.
    static int height(int fd);
    // 256 characters of `height` rows each, one byte a row, with the PC character set's
    // unicode map so that each glyph the reader writes lands on its pattern.
    void load(int fd, const uint8_t* patterns, int height);
    // The console's own font and map again (for a child, a stop, the end); reload puts
    // the book's back.
    void restore(int fd);
    void reload(int fd);

private:
    bool save(int fd);
    bool show_book_font(int fd);

    bool have_original_ = false;
    bool showing_book_ = false;
    unsigned width_ = 0, height_ = 0, count_ = 0;
    std::vector<uint8_t> font_;
    std::vector<unipair> map_;
    std::vector<uint8_t> book_;
    unsigned book_height_ = 0;
};

} // namespace octavo::terminal
