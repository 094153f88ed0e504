// Finding and loading the reader program that a book is bound to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace octavo::pack {

// The `octavo` next to the running octavo-pack, else the first `octavo` on PATH.
std::optional<std::string> default_reader_path();

// The reader's ELF image from `path`: a reader that already carries a book is cut to its
// image. Nothing, with `error`, when the file cannot be read or is no 64-bit ELF program.
std::optional<std::vector<uint8_t>> load_reader(const std::string& path, std::string& error);

} // namespace octavo::pack
