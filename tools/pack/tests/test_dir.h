// A scratch directory for tests that write sources and books, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace octavo::pack::testing {

// Makes a randomly named directory under the system's temporary path, which lives exactly as long
// as the object.
class TestDir {
public:
    TestDir()
    {
        std::random_device r;
        path_ = std::filesystem::temp_directory_path() / ("octavo-pack-test-" + std::to_string(r()));
        std::filesystem::create_directories(path_);
    }
    ~TestDir()
    {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor, which would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const
    {
        // An output stream creates no directories, so a name like "a/b.txt" needs "a" made first.
        std::filesystem::create_directories((path_ / name).parent_path());
        std::ofstream(path_ / name, std::ios::binary) << content;
    }

private:
    std::filesystem::path path_;
};

} // namespace octavo::pack::testing
