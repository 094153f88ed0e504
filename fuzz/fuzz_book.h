// What every fuzz target shares: the fuzzed container bound behind a stand-in reader in an
// in-memory file, and a reader on the scripted platform that reads it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "fuzz_require.h"
#include "pack/binding.h"
#include "support/scripted_platform.h"
#include "run/reader.h"

namespace octavo::fuzz {

// The stand-in for the reader's executable part; seeds are laid out for this offset.
constexpr uint32_t book_offset = 1024;

inline std::vector<uint8_t> program_file_for(std::span<const uint8_t> container)
{
    const std::vector<uint8_t> reader(book_offset, 0x90);
    return pack::bind_container(reader, container);
}

// A file that lives in memory only, reachable by path so the reader opens it as it opens
// its own program file. One per process, rewritten for every input.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("octavo-fuzz", 0)), path_("/proc/self/fd/" + std::to_string(fd_))
    {
        if (fd_ < 0)
            std::abort();
    }
    ~MemoryFile() { ::close(fd_); }

    const std::string& path() const { return path_; }
    void replace(std::span<const uint8_t> bytes)
    {
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            std::abort();
    }

private:
    int fd_;
    std::string path_;
};

inline MemoryFile& program_file()
{
    static MemoryFile file;
    return file;
}

// A reader on `platform` for the program file just written; argument 0 is "BOOK", so
// its positions file is BOOK.BMK in the current directory.
inline std::unique_ptr<Reader> make_reader(ScriptedPlatform& platform, std::optional<std::string> argument1 = {})
{
    auto r = std::make_unique<Reader>(platform, ProgramArguments{"BOOK", std::move(argument1), program_file().path()});
    r->book_offset = book_offset;
    return r;
}

// The current directory while the fuzzer runs: files a run writes (positions, printed
// chapters) land here; it goes when the fuzzer ends.
class WorkDirectory {
public:
    WorkDirectory()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "octavo-fuzz-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            std::abort();
        path_ = templ;
        std::filesystem::current_path(path_);
    }
    ~WorkDirectory()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Empties the work directory, making it the current directory on first use.
inline void clear_work_directory()
{
    static const WorkDirectory dir;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

// Leaves whatever is open: a list or viewer (Esc), the resume question ('n'), a prompt
// (Enter), a message bar or window (any of them).
inline void script_quit(ScriptedPlatform& p)
{
    // A question empties the type-ahead up to the next round.
    for (int round = 0; round < 12; ++round)
        p.later().key(27).key('n').key(27).key(13).key(27).key('q');
}

} // namespace octavo::fuzz

