// Reader lookup.
#include "pack/reader_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "pack/source_file.h"
#include "format/byte_reader.h"
#include "format/elf_image.h"
#include "format/reader_mark.h"

namespace octavo::pack {

namespace fs = std::filesystem;

namespace {

// The error_code overloads make a path that cannot be examined answer false instead of throwing.
// Links are followed, so a link to a program passes, while a directory of that name does not.
bool is_program(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec) &&
           (fs::status(p, ec).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// The mark complemented: octavo-pack holds this pattern, never the mark itself, or it would
// pass for the reader.
constexpr auto complemented_mark = [] {
    auto bytes = reader_mark;
    for (auto& b : bytes)
        b = static_cast<uint8_t>(~b);
    return bytes;
}();

} // namespace

bool carries_reader_mark(std::span<const uint8_t> program)
{
    // Each byte of the program is compared with the flipped byte of the pattern, so the mark
    // itself is never put together here, not even in a temporary buffer.
    const auto found = std::search(program.begin(), program.end(), complemented_mark.begin(), complemented_mark.end(),
                                   [](uint8_t byte, uint8_t complemented) {
                                       // `~` works on an int, so the cast is needed: for 0xB0 it
                                       // gives -177, which equals no byte, and the cast brings
                                       // that back to 0x4F.
                                       return byte == static_cast<uint8_t>(~complemented);
                                   });
    return found != program.end();
}

std::optional<std::string> not_the_reader(std::span<const uint8_t> file, const BookStart& start)
{
    // Only the bytes ahead of the book are searched, so a mark inside the book's own data does not
    // count. The min keeps `first` within the file when the offset lies past its end.
    if (start.dos || carries_reader_mark(file.first(std::min<size_t>(start.offset, file.size()))))
        return std::nullopt;
    return "the program part is not the reader: an ELF program without the Octavo reader's mark, so running "
           "this file does not open its book (unpack it and build it again to bind it to the reader)";
}

std::string bare_program(std::span<const uint8_t> file, const BookStart& start)
{
    if (start.dos)
        return "a DOS program with no book behind it";
    return carries_reader_mark(file) ? "a reader with no book bound to it"
                                     : "an ELF program that is not the reader, with no book bound to it";
}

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
    // Takes one entry per round: "/a::/b" gives "/a", then an empty entry, then "/b". Without a
    // colon, `substr` takes all that is left and the loop ends. Shells read an empty entry as the
    // current directory; here it is passed over.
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
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(content->data()), content->size());
    // The mark is looked for in the trimmed image, not in the file, so one that occurs only behind
    // the segments does not make a program the reader.
    auto image = loadable_image(bytes, why);
    if (!image) {
        error = "not the reader program: " + why;
    } else if (!carries_reader_mark(*image)) {
        error = "not the reader program: an ELF program without the Octavo reader's mark";
        image.reset();
    }
    return image;
}

std::optional<std::vector<uint8_t>> loadable_image(std::span<const uint8_t> program, std::string& error)
{
    constexpr size_t header_size = 64, program_header_size = 56;
    const auto length = elf_image_length(program);
    // The header must be complete before `field` reads from it, since `subspan` does not check its
    // bounds.
    if (!length || *length > program.size() || program.size() < header_size) {
        error = "no complete 64-bit ELF image";
        return std::nullopt;
    }
    const auto field = [&](size_t at, size_t size) {
        ByteReader r(program.subspan(at, size));
        return size == 2 ? uint64_t{r.u16()} : uint64_t{r.u32()} | uint64_t{r.u32()} << 32;
    };
    const uint64_t phoff = field(0x20, 8), phentsize = field(0x36, 2), phnum = field(0x38, 2);
    // Entries may be longer than 56 bytes, as the loop steps by `phentsize`; shorter ones would
    // let its reads run into the next entry.
    if (phnum == 0 || phentsize < program_header_size) {
        error = "an ELF file without program segments";
        return std::nullopt;
    }
    // elf_image_length has checked that the table and every segment lie inside the file.
    uint64_t end = std::max<uint64_t>(header_size, phoff + phnum * phentsize);
    // `end` only grows, so the segments may come in any order. With three 56-byte entries at 64 it
    // starts at 232; a segment of 0x500 bytes at 0x1000 raises it to 0x1500.
    for (uint64_t i = 0; i < phnum; ++i) {
        const size_t entry = static_cast<size_t>(phoff + i * phentsize);
        end = std::max(end, field(entry + 8, 8) + field(entry + 32, 8)); // p_offset + p_filesz
    }
    std::vector<uint8_t> image(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(end));
    // No section header table: e_shoff, e_shnum and e_shstrndx.
    std::fill_n(image.begin() + 0x28, 8, uint8_t{0});
    std::fill_n(image.begin() + 0x3C, 4, uint8_t{0});
    return image;
}

} // namespace octavo::pack
