// Writing a result so that it appears whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace octavo::pack {

// While it lives, SIGINT, SIGTERM and SIGHUP remove the file at `path` and then end the
// process by the same signal, as they would have; a signal that is ignored stays ignored.
// One at a time: the path is kept where a signal handler can reach it.
class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const std::string& path);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
};

// Writes `bytes` to a new temporary file in the directory of `path` and renames it to
// `path` at the end; on any failure the temporary file is removed, `path` is untouched and
// `error` says why, and a SIGINT, SIGTERM or SIGHUP that ends the process meanwhile removes
// it too. An existing `path` must be a regular file or a symbolic link to one, which is then
// the file replaced. Its mode is 0666, or 0777 when `executable`, less the umask.
bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, bool executable,
                           std::string& error);
// The same for a file made of `parts` one after the other.
bool write_file_atomically(const std::string& path, std::span<const std::span<const uint8_t>> parts,
                           bool executable, std::string& error);

// The same for a file that must be new: `path` is never replaced nor followed. When it
// exists by the time the file takes its name, as a file or a symbolic link (planted there
// meanwhile), it is left as it is and `error` says so. Its mode is 0666 less the umask.
bool write_new_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// A file that a command reads, named for messages: {"the manifest", "mb/book.toml"}.
struct InputFile {
    std::string what;
    std::string path;
};

// Why `output` may not be written when it is one of `inputs`: the same file, by device and
// inode with links followed, however either is named. Nothing when it is none of them.
std::optional<std::string> output_is_input(const std::string& output, std::span<const InputFile> inputs);

// Each (name, text) as a new file of `dir` (see write_new_file): all of them, or after the
// first failure, told on `err`, none (those already written are removed). False then. A
// SIGINT, SIGTERM or SIGHUP that ends the process meanwhile removes them too.
bool write_source_files(const std::string& dir, std::span<const std::pair<std::string, std::string>> files,
                        std::ostream& err);

// Why `dir` cannot take a new book's sources: "exists and is not a directory", "exists and is
// not empty"; nothing when it is new or an empty directory.
std::optional<std::string> used_directory(const std::string& dir);

// The same into `dir`, new or empty, made here with its missing parents when it is new; a
// failure, or an ending signal, leaves none of the files and none of the directories made,
// so that the command can simply be run again.
bool write_source_directory(const std::string& dir, std::span<const std::pair<std::string, std::string>> files,
                            std::ostream& err);

} // namespace octavo::pack
