// Reading a file whose name comes from outside (a manifest, the command line): opened
// without blocking, a regular file only, and never more bytes than its kind can hold, so
// that a FIFO, a device or a directory named by mistake ends in a message, not a hang.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

namespace octavo::pack {

// What a file is for, and the most bytes that may be read for it.
struct SourceKind {
    const char* name;       // "chapter file", for messages
    uint64_t max_bytes;
};

// 790 lines of 81 characters are at most 193,490 bytes of UTF-8 with CR LF line ends;
// the rest is room for back-quotes and characters that --transliterate shortens.
inline constexpr SourceKind chapter_source{"chapter file", 1 << 20};
// 1500 entries of a heading and 19 lines of 80 characters, with blank lines between.
inline constexpr SourceKind definitions_source{"definitions file", 8 << 20};
// 250 [[chapter]] tables with every field written out and room for comments.
inline constexpr SourceKind manifest_source{"manifest", 1 << 20};
// 4096 bytes raw; a PSF font of 256 glyphs is 4096 bytes behind its header, with room
// for the Unicode table that may follow.
inline constexpr SourceKind font_source{"font", 64 << 10};
// A reader with its debugging information, or a book bound to one: far below this.
inline constexpr SourceKind program_source{"program file", 256 << 20};

// "a directory", "a FIFO", "a character device", ...: what a file of `mode` is, for messages.
const char* file_type_name(mode_t mode);

// The whole file; nothing, with `error` saying why ("is a directory, not a file", the
// system's reason, "is 300000000 bytes long; a chapter file holds at most 1048576").
std::optional<std::string> read_source(const std::string& path, const SourceKind& kind, std::string& error);

} // namespace octavo::pack
