// Finding and loading the reader program that a book is bound to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/book_start.h"

namespace octavo::pack {

// The `octavo` next to the running octavo-pack, else the first `octavo` on PATH.
std::optional<std::string> default_reader_path();

// The part of the reader at `path` that a book carries: its loadable image (see below).
// Nothing, with `error`, when the file cannot be read, is no 64-bit ELF program or is one
// without the reader's mark.
std::optional<std::vector<uint8_t>> load_reader(const std::string& path, std::string& error);

// Whether a program (or its loadable image) carries the reader's mark (format/reader_mark.h).
bool carries_reader_mark(std::span<const uint8_t> program);

// What commands that read a book say of its program part: nothing for the reader and for a
// DOS program, else that running the file does not open the book.
std::optional<std::string> not_the_reader(std::span<const uint8_t> file, const BookStart& start);
// What a file is that has nothing behind its program: "a reader with no book bound to it",
// or what else it is.
std::string bare_program(std::span<const uint8_t> file, const BookStart& start);

// The part of an ELF program that the system loads: the header, the program header table
// and every segment, with the header saying that there are no sections. Debugging
// information, symbols and a book already bound behind it are left out, and the reader
// finds its book right behind the segments, as elf_image_length says.
std::optional<std::vector<uint8_t>> loadable_image(std::span<const uint8_t> program, std::string& error);

} // namespace octavo::pack
