// Temporary file and rename.
#include "pack/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace octavo::pack {

namespace fs = std::filesystem;

bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, bool executable,
                           std::string& error)
{
    const std::span<const uint8_t> parts[] = {bytes};
    return write_file_atomically(path, parts, executable, error);
}

bool write_file_atomically(const std::string& path, std::span<const std::span<const uint8_t>> parts,
                           bool executable, std::string& error)
{
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device random;
    fs::path temp;
    std::FILE* f = nullptr;
    for (int attempt = 0; attempt < 20 && !f; ++attempt) {
        temp = dir / ("." + target.filename().string() + ".tmp" + std::to_string(random() % 1000000));
        f = std::fopen(temp.c_str(), "wbx"); // never an existing file
        if (!f && errno != EEXIST)
            break;
    }
    if (!f) {
        error = "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    bool written = true;
    for (const auto& bytes : parts)
        written = written && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int write_errno = errno;
    const bool closed = std::fclose(f) == 0;
    std::error_code ec;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : write_errno);
        fs::remove(temp, ec);
        return false;
    }
    auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    if (executable)
        perms |= fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    fs::permissions(temp, perms, ec);
    if (!ec)
        fs::rename(temp, target, ec);
    if (ec) {
        error = "cannot write " + path + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool write_source_files(const std::string& dir, std::span<const std::pair<std::string, std::string>> files,
                        std::ostream& err)
{
    for (const auto& [name, text] : files) {
        std::string error;
        const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (!write_file_atomically((fs::path(dir) / name).string(), bytes, false, error)) {
            err << "octavo-pack: " << error << "\n";
            return false;
        }
    }
    return true;
}

} // namespace octavo::pack
