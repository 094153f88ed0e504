// The swap file that holds the reader's heap while a child program runs, and the free
// space of the directory it goes in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace octavo {

// A private file, created exclusively; every operation answers whether it worked, since
// the executor decides itself what a failure means.
class SwapFile {
public:
    SwapFile() = default;
    ~SwapFile();
    SwapFile(SwapFile&& other) noexcept;
    SwapFile& operator=(SwapFile&& other) noexcept;
    SwapFile(const SwapFile&) = delete;
    SwapFile& operator=(const SwapFile&) = delete;

    // Never follows a link and never opens a file that exists: mode 0600, read and write.
    static std::optional<SwapFile> create_exclusive(const std::string& path);

    bool is_open() const { return fd_ >= 0; }
    bool rewind();
    // All of the bytes, or false.
    bool write_all(std::span<const uint8_t> bytes);
    // Exactly buffer.size() bytes, or false (a short file included).
    bool read_exact(std::span<uint8_t> buffer);
    void close();

private:
    explicit SwapFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Bytes free for an unprivileged writer in the file system of `directory`; nothing when
// it cannot be measured.
std::optional<uint64_t> free_space(const std::string& directory);

} // namespace octavo
