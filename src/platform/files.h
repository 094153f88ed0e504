// Files as the reader uses them: positioned raw reads and writes whose failures become
// run-time errors (the errno mapped to the reader's error numbers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace octavo {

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
    explicit BinaryFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// True for any directory entry of that name (files, directories, devices, links).
bool path_exists(const std::string& path);
bool remove_file(const std::string& path);

// Replaces the file's whole content so that a crash at any moment leaves either the old
// content or the new one: a temporary file in the same directory, flushed to the disk, then
// renamed over the old one. A file without write permission is refused as an open for
// writing would refuse it. Run-time error (errno mapped) on any failure.
void replace_file_contents(const std::string& path, std::span<const uint8_t> bytes);

// --- trying a name for writing --------------------------------------------------------
// True when a new file of that name could be created: it is created, closed and removed
// again. Never touches an existing entry (the creation is exclusive).
bool can_create_file(const std::string& path);

} // namespace octavo
