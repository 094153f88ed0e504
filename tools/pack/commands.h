// The octavo-pack commands. Each reports to `err` (every line starting "octavo-pack: ")
// and returns the exit status: 0 success, 1 problems found or nothing written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "pack/problems.h"

namespace octavo::pack {

// How build, check and preview treat the sources.
struct BuildOptions {
    bool strict = false;          // warnings count as problems
    bool transliterate = false;   // characters without a PC form are replaced from the table
};

// Prints warnings and problems; true when there are no problems (and, with `strict`, no
// warnings).
bool report(const Problems& problems, std::ostream& err, bool strict = false);

int run_build(const std::string& source_dir, const std::string& output,
              const std::optional<std::string>& reader, std::ostream& err, const BuildOptions& options = {});

// Lists every problem and warning of a bound book or of a source directory; `out` gets a
// line that sums them up.
int run_check(const std::string& path, std::ostream& out, std::ostream& err, const BuildOptions& options = {});

// Writes the sources of a bound book into `dir` (new or empty). A book with problems,
// a wrong sum among them, is unpacked only with `force`.
int run_unpack(const std::string& book, const std::string& dir, bool force, std::ostream& err);

// Writes a small book into `dir` (new or empty) that builds as it stands: a manifest that
// names every field with its default, two chapters with each kind of markup, definitions.
int run_new(const std::string& dir, std::ostream& err);

// Builds the book into a temporary file, runs it in this terminal (at `chapter` when
// given) and removes the file when it ends; the status is the reader's.
int run_preview(const std::string& source_dir, const std::optional<std::string>& chapter,
                const std::optional<std::string>& reader, const BuildOptions& options, std::ostream& err);

// Moves a book from behind a DOS program (or from `offset`) behind the Linux reader.
int run_rebind(const std::string& old_book, const std::string& new_book, const std::optional<uint64_t>& offset,
               const std::optional<std::string>& reader, bool force, std::ostream& err);

// Writes a bound book as a web page, an EPUB book or UTF-8 text, the form from `format`
// (html, epub, txt) or else from the extension of `output`.
int run_export(const std::string& book, const std::string& output, const std::optional<std::string>& format,
               std::ostream& err);

} // namespace octavo::pack
