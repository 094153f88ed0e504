// book.toml written back out as an author would write it, for unpacking a bound book.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/book_source.h"
#include "pack/manifest_fields.h"

namespace octavo::pack {

// The manifest that describes `book`: values that all chapters share under
// [chapter_defaults], values equal to the defaults left out; chapter i reads
// `chapter_files[i]`.
std::string manifest_text(const BookSource& book, const std::vector<std::string>& chapter_files,
                          const std::string& definitions_file, const std::string& font_file);

// A field's value as the manifest writes it: a colour by name, a flag as true or false.
std::string manifest_value(FieldKind kind, uint8_t value, int max);
// A CP437 text as a TOML string.
std::string manifest_string(const std::string& cp437);

} // namespace octavo::pack
