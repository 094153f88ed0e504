// Files as the reader uses them: positioned raw reads and writes whose failures become
// run-time errors (the errno mapped to the reader's error numbers), and the one way to open
// a name that comes from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/run_time_error.h"

namespace octavo {

// --- names that come from outside ------------------------------------------------------
// A name the reader did not make (the positions file, a print-to-disk name, an LPT1 path)
// may stand for anything: a FIFO whose other end never comes, a directory, a device. Such a
// name is opened without waiting, and its type is checked before anything is read or written.
enum class NamedUse : uint8_t {
    file,    // a regular file (a symbolic link to one is one)
    printer, // a regular file, a character device or a FIFO
};

struct NamedOpen {
    int fd = -1;        // open, blocking again if a regular file; -1 when refused
    int code = 0;       // the run-time error number when refused
    std::string reason; // what the name stands for when its type is wrong; else empty
    int system_error = 0; // errno when the open itself failed
};

// Opens `path` with the open(2) `flags` (O_CLOEXEC and O_NOCTTY are added) for `use`.
// A name of the wrong type is refused with error 5, and nothing of it is opened when a
// look at it first shows the type.
NamedOpen open_named(const std::string& path, int flags, NamedUse use, unsigned mode = 0666);

class BinaryFile {
public:
    BinaryFile() = default;
    ~BinaryFile();
    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Run-time error on failure.
    static BinaryFile open_for_reading(const std::string& path);
    // A name from outside, a regular file only; run-time error naming the file on failure.
    static BinaryFile open_named_for_reading(const std::string& path);
    // The same for writing: created or truncated.
    static BinaryFile create_named(const std::string& path);
    // Creates or truncates; run-time error on failure.
    static BinaryFile create(const std::string& path);
    // The same without raising: nothing when the system refuses.
    static std::optional<BinaryFile> try_create(const std::string& path);
    // A file named from outside, for reading: opened without waiting on it (a FIFO or a
    // device never holds the open up) and kept only when it is a regular file. Nothing
    // otherwise, with `why` saying what stood in the way.
    static std::optional<BinaryFile> open_regular_for_reading(const std::string& path, std::string& why);

    // A path that opens this same file again for as long as it stays open here, whatever
    // happens meanwhile to the name it was opened by.
    std::string reopen_path() const;

    bool is_open() const { return fd_ >= 0; }
    // True when `path` names this open file, through a link or any other of its names.
    bool is_named_by(const std::string& path) const;
    // True when the open descriptor `fd` is this same file.
    bool is_same_file_as(int fd) const;
    uint64_t size() const;
    void seek(uint64_t position);
    // Reads exactly buffer.size() bytes; run-time error 100 when the file ends first.
    void read_exact(std::span<uint8_t> buffer);
    // Reads up to buffer.size() bytes; returns how many arrived before the end of the file.
    size_t read_some(std::span<uint8_t> buffer);
    // Writes all of it; run-time error 101 (or the errno's) when it cannot.
    void write_all(std::span<const uint8_t> bytes);
    void write_all(const std::string& text);
    // Closes; run-time error when the close reports a failure.
    void close();

private:
    explicit BinaryFile(int fd, std::string name = {}) : fd_(fd), name_(std::move(name)) {}
    [[noreturn]] void fail(int code, const std::string& reason = {}) const;
    [[noreturn]] void fail_with_errno(int err, int unlisted = error_code::disk_write) const;
    int fd_ = -1;
    std::string name_; // a name from outside, for the error that names it
};

// True when the two names lead to one file, through links or as two names of it.
bool names_same_file(const std::string& a, const std::string& b);
// True for any directory entry of that name (files, directories, devices, links).
bool path_exists(const std::string& path);
// True when the name is a symbolic link whose chain ends at a name that does not exist (not
// one that loops or cannot be looked up).
bool leads_to_no_entry(const std::string& path);
// True when the entry of that name is itself a regular file (a link to one is not).
bool is_regular_file_entry(const std::string& path);
bool remove_file(const std::string& path);

// The longest name of one directory entry, in bytes.
constexpr size_t file_name_limit = 255;

// How a name that is a symbolic link is taken when the file of that name is read or replaced.
// A link someone else put where the reader writes must not turn a save into a write of
// whatever file it leads to.
enum class LinkRule : uint8_t {
    followed_when_own, // a link of the effective user's leads to the file; another's is not followed
    not_followed,      // no link leads anywhere
};

// True when `path` is a symbolic link that `rule` does not follow: such a name holds no
// file to read, and a replacement replaces the link itself.
bool link_not_followed(const std::string& path, LinkRule rule);

// Replaces the file's whole content so that a crash at any moment leaves either the old
// content or the new one: a temporary file in the same directory (PATH.~PID-N), flushed to
// the disk, then renamed over the old one (a long NAME cut in the temporary's name). A
// symbolic link to a regular file that `links` follows stays: the file it leads to is
// replaced, or made where it leads to none; one it does not follow is replaced by the file.
// In a directory that takes no new name, a file that may be written is written in place
// instead. A file without write permission is refused as an open for writing would refuse
// it, and a name that is not a regular file with error 5.
// Run-time error (errno mapped, naming the file) on any failure. Once the new content is in
// place, the temporary files of this path that a killed reader left are removed.
void replace_file_contents(const std::string& path, std::span<const uint8_t> bytes, LinkRule links);

// Removes PATH.~PID-N files of `path` whose process is gone: regular files of this user only.
void remove_stale_temporaries(const std::string& path);

// --- where Linux keeps a user's state ---------------------------------------------------
// $XDG_STATE_HOME when it is set to an absolute path (a relative one is ignored, as the XDG
// rules say), else $HOME/.local/state; nothing when neither is set.
std::optional<std::string> state_home(const std::optional<std::string>& xdg_state_home,
                                      const std::optional<std::string>& home);

// Makes the directory `path` and each missing one above it with `mode`; directories that
// are there already are left as they are. Run-time error naming the directory that could
// not be made (with "not a directory" when something else stands in its place).
void make_directories(const std::string& path, unsigned mode);

// --- trying a name for writing --------------------------------------------------------
// True when a new file of that name could be created: it is created, closed and removed
// again. Never touches an existing entry (the creation is exclusive).
bool can_create_file(const std::string& path);

} // namespace octavo
