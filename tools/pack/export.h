// A bound book taken to other forms: a web page, an EPUB 3 book, plain text. Each form is
// made from the book as the reader shows it: lines as drawn, in the chapter's colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pack/bound_book.h"

namespace octavo::pack {

enum class ExportForm { html, epub, text };

// The form an output name's extension asks for (.html or .htm, .epub, .txt); nothing for
// any other, and for a name given by --format ("html", "epub", "txt").
std::optional<ExportForm> export_form_of_extension(const std::string& path);
std::optional<ExportForm> export_form_named(const std::string& name);

// One self-contained page: the title as heading, the contents, each chapter in an
// 80-column block in its colours, the hypertext words linked to the definitions below.
std::string export_html(const BoundBook& book);
// One document per chapter, the contents as the navigation document, the definitions as
// linked notes, the title as metadata; `modified` is the dcterms:modified stamp.
std::vector<uint8_t> export_epub(const BoundBook& book, const std::string& modified);
// UTF-8 text: the title, each chapter under its title, then the definitions; the reader's
// --text, from the same rendering.
std::string export_text(const BoundBook& book);

} // namespace octavo::pack
