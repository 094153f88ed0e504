// Reader lookup.
#include "pack/reader_file.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "pack/source_file.h"
#include "format/elf_image.h"

namespace octavo::pack {

namespace fs = std::filesystem;

namespace {

bool is_program(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec) &&
           (fs::status(p, ec).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

} // namespace

std::optional<std::string> default_reader_path()
{
    std::error_code ec;
    const auto self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto beside = self.parent_path() / "octavo";
        if (is_program(beside))
            return beside.string();
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const auto dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        if (dir.empty())
            continue;
        const auto candidate = fs::path(dir) / "octavo";
        if (is_program(candidate))
            return candidate.string();
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> load_reader(const std::string& path, std::string& error)
{
    std::string why;
    const auto content = read_source(path, program_source, why);
    if (!content) {
        error = "cannot read the reader: " + why;
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(content->begin(), content->end());
    const auto length = elf_image_length(bytes);
    if (!length || *length > bytes.size()) {
        error = path + " is not the reader program (no complete 64-bit ELF image)";
        return std::nullopt;
    }
    bytes.resize(static_cast<size_t>(*length));
    return bytes;
}

} // namespace octavo::pack
