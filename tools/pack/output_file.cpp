// Temporary file and rename.
#include "pack/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <sys/stat.h>

#include "pack/source_file.h"

namespace octavo::pack {

namespace fs = std::filesystem;

bool write_file_atomically(const std::string& path, std::span<const uint8_t> bytes, bool executable,
                           std::string& error)
{
    const std::span<const uint8_t> parts[] = {bytes};
    return write_file_atomically(path, parts, executable, error);
}

namespace {

// The file that writing `path` replaces: `path` itself when it is a regular file or none,
// the regular file that a symbolic link there leads to; nothing, with `error`, for
// anything else, which a rename would replace (a device, a FIFO) or fail on.
std::optional<fs::path> file_to_replace(const std::string& path, std::string& error)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return fs::path(path); // a new file, or a reason that creating it will tell
    if (!S_ISLNK(st.st_mode)) {
        error = "cannot write " + path + ": is " + file_type_name(st.st_mode) + ", not a file";
        return std::nullopt;
    }
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot write " + path + ": is a symbolic link to no file: " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "cannot write " + path + ": is a symbolic link to " + file_type_name(st.st_mode) + ", not to a file";
        return std::nullopt;
    }
    std::error_code ec;
    auto target = fs::canonical(path, ec);
    if (ec) {
        error = "cannot write " + path + ": " + ec.message();
        return std::nullopt;
    }
    return target;
}

} // namespace

bool write_file_atomically(const std::string& path, std::span<const std::span<const uint8_t>> parts,
                           bool executable, std::string& error)
{
    const auto replaced = file_to_replace(path, error);
    if (!replaced)
        return false;
    const fs::path& target = *replaced;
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

std::optional<std::string> output_is_input(const std::string& output, std::span<const InputFile> inputs)
{
    struct stat out{};
    if (::stat(output.c_str(), &out) != 0)
        return std::nullopt; // a new file is none of the inputs
    for (const auto& input : inputs) {
        struct stat in{};
        if (!input.path.empty() && ::stat(input.path.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
            in.st_ino == out.st_ino)
            return "the output is " + input.what + " " + input.path + ", which this command reads; nothing written";
    }
    return std::nullopt;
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
