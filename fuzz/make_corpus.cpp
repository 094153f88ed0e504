// Builds the fuzzers' seed corpora: the guide book and small books of every shape the
// reader knows, laid out for the fuzzers' book offset, with key scripts for whole runs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_book.h"
#include "pack/book_writer.h"
#include "pack/commands.h"
#include "pack/manifest.h"
#include "platform/terminal/input_decoder.h"
#include "support/book_fixtures.h"

using namespace octavo;
namespace fs = std::filesystem;

namespace {

// A test chapter that keeps positions and, unless said otherwise, may be printed.
pack::ChapterSource chapter(std::string title, std::vector<std::string> lines, bool print = true)
{
    pack::ChapterSource c = testing::chapter(std::move(title), std::move(lines));
    c.record.print_enabled = print;
    c.record.positions_enabled = 1;
    return c;
}

pack::DefinitionSource definition(std::string word, std::vector<std::string> lines)
{
    pack::DefinitionSource d;
    d.word = std::move(word);
    d.lines = std::move(lines);
    return d;
}

// Entries chosen for their awkward content: two words that differ only in case, terminal escape
// sequences inside a definition, and a text whose first line starts with a space and "#!".
pack::DefinitionsSource small_definitions()
{
    pack::DefinitionsSource d;
    d.window_fg = 14;
    d.window_bg = 1;
    d.entries.push_back(definition("Modem", {"A device that", "talks on the line.", " "}));
    // The literal is split before "2J" because a hex escape takes every hex digit that follows:
    // "\x9b2J" would read as the single value 0x9b2, too large for a char.
    d.entries.push_back(definition("escape", {"\x1b[31mred\x1b]0;title\x07", "\x9b" "2J"}));
    d.entries.push_back(definition("notes", {" #!NOTES,FILE.TXT", "text"}));
    d.entries.push_back(definition("modem", {"later entry wins"}));
    return d;
}

// The order of the books matters for the corpus: main numbers them by position, so these become
// book0 to book3 and the guide, added after them, book4.
std::vector<pack::BookSource> fixture_books()
{
    std::vector<pack::BookSource> books;

    pack::BookSource single;
    single.chapters.push_back(chapter("Only", {"alpha", "beta `bold` |Modem| ~|tilde|", ""}));
    books.push_back(single);

    pack::BookSource two;
    two.header.title_lines = {"The Title", "", "by Someone"};
    two.header.title_frame_style = 7;
    two.header.title_placement = 3;
    two.header.menu_frame_style = 2;
    two.header.startup_program = "start-it";
    two.header.exit_program = "end-it";
    std::vector<std::string> many;
    // Each line uses both spellings, |Modem| and |modem|, to match the two entries in
    // small_definitions that differ only in case.
    for (int i = 1; i <= 60; ++i)
        many.push_back("Line " + std::to_string(i) + " with |Modem| and |modem| and `emphasis`");
    two.chapters.push_back(chapter("First", many));
    // Raw control bytes in chapter text, one sequence that breaks off after its bracket, and a
    // line that starts with "#" but not with "#!".
    two.chapters.push_back(chapter("Second: escapes", {"\x1b[2J\x1b]0;x\x07", "\x1b[", "\x80\x85\x9b\x9f", "#not a program"}));
    two.chapters.push_back(chapter("Program", {"#!run-me; echo $(id) `id`", "unused"}));
    two.chapters.push_back(chapter("Empty", {}));
    two.definitions = small_definitions();
    books.push_back(two);

    // Copied only once `two` is complete, so this book has the same chapters and definitions and
    // differs in its font alone. The 4096 bytes are 256 patterns of 16 bytes.
    pack::BookSource font = two;
    font.font = std::vector<uint8_t>(4096, 0x55);
    books.push_back(font);

    pack::BookSource long_line;
    // Lines of 300 and 81 characters, the second just one more than an 80-column row holds, then a
    // line of one byte above ASCII.
    long_line.chapters.push_back(chapter("Long", {std::string(300, 'x'), std::string(81, 'y'), "\xea"}));
    long_line.chapters.push_back(chapter("Short", {"s"}));
    books.push_back(long_line);
    return books;
}

// Key scripts for whole runs (bytes as the whole-reader fuzzer reads them).
std::vector<std::vector<uint8_t>> key_scripts()
{
    // From 153 up, a value is the PC scan code plus 128: up is 72 + 128 = 200 and alt_p is 25 +
    // 128 = 153. The other three do not follow this; the left arrow, scan code 75, would be 203,
    // not 133.
    const uint8_t enter = 13, esc = 27, up = 200, down = 208, pgup = 201, pgdn = 209, home = 199,
                  end = 207, f1 = 187, alt_p = 153, alt_d = 160, left = 133, right = 132, wheel_down = 129;
    // The position of a script gives the number in its seed's name, and main takes scripts[1] for
    // the chapter2 seeds, so new scripts belong at the end. whole_input keeps the length in one
    // byte, which limits a script to 255 keys.
    return {
        {},
        {enter, down, down, pgdn, end, up, pgup, home, 'm', 'm', f1, ' ', esc},
        {enter, 'h', enter, esc, 'h', esc, esc},
        {enter, 'f', 'l', 'i', 'n', 'e', enter, 'n', 'n', 'g', '4', '0', enter, 'g', enter, esc},
        {enter, 'p', alt_p, alt_d, 'O', 'U', 'T', '.', 'T', 'X', 'T', enter, alt_d, '*', enter, esc},
        {down, enter, 'y', wheel_down, right, down, down, left, esc},
        {enter, 0, 0},
        {enter, 0, 1},
        {'S', enter, esc, 'P', enter},
    };
}

void write(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lays out one run as the argument byte, the number of keys, the container and then the keys. The
// keys are found by counting back from the end, so the container needs no length of its own: with
// a script of 13 keys the second byte is 13 and the last 13 bytes are the script.
std::vector<uint8_t> whole_input(std::vector<uint8_t> container, const std::vector<uint8_t>& keys, uint8_t argument)
{
    std::vector<uint8_t> in = {argument, static_cast<uint8_t>(keys.size())};
    in.insert(in.end(), container.begin(), container.end());
    in.insert(in.end(), keys.begin(), keys.end());
    return in;
}

// Entry n takes bytes 2(n-1) and 2(n-1)+1, low byte first: 40 is stored as 28 00, -1 as FF FF and
// -32768 as 00 80. Entries not given stay zero.
std::vector<uint8_t> positions_file(std::initializer_list<int16_t> first_entries, size_t size = 500)
{
    std::vector<uint8_t> bytes(size, 0);
    size_t at = 0;
    for (int16_t v : first_entries) {
        // An entry that does not fit whole within `size` is left out, so a small size never causes
        // a write past the end.
        if (at + 1 < bytes.size()) {
            bytes[at] = static_cast<uint8_t>(v);
            bytes[at + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
        }
        at += 2;
    }
    return bytes;
}

// A plain literal passed here ends at its first zero byte, so content with a zero byte has to be
// given as a byte list.
std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

// What terminals send: every key sequence the reader defines, mouse reports, Alt letters,
// UTF-8, control bytes, a paste, and sequences cut short.
std::vector<std::vector<uint8_t>> terminal_inputs()
{
    std::vector<std::vector<uint8_t>> inputs;
    std::string all;
    for (const terminal::KeySequence& k : terminal::common_key_sequences()) {
        inputs.push_back(bytes_of(k.sequence));
        all += k.sequence;
    }
    // The same sequences once more, back to back with nothing between them, so that their borders
    // have to be found from the bytes alone.
    inputs.push_back(bytes_of(all));
    // Where "\x1b" is followed by d, 1 or 0 the literal is split, since those are hex digits and
    // would otherwise become part of the escape.
    for (const char* s : {"\x1b[<0;10;5M\x1b[<0;10;5m", "\x1b[<2;1;1M\x1b[<64;80;25M\x1b[<65;3;3M",
                          "\x1b[M !!\x1b[M#!!", "\x1bp\x1b" "d\x1bP\x1b" "1\x1b" "0\x1b!", "h\xc3\xa9\xe2\x95\x94\xe2\x82\xac\xff",
                          "\x1b[200~pasted y\r\x1b[201~", "\x1b[", "\x1b[1;5", "\x1b\x1b[A",
                          "\x1bO", "\xe2\x95", "\x1b[<0;10"})
        inputs.push_back(bytes_of(s));
    // Written as a byte list because it ends in a zero byte, which bytes_of would lose from a
    // literal.
    inputs.push_back({0x03, 0x1a, 0x7f, 0x08, '\r', '\t', 0x00});
    return inputs;
}

// The sources fuzzer takes the first byte modulo its five sources, so tags 0 to 4 select
// themselves.
std::vector<uint8_t> tagged(uint8_t source, const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> in = {source};
    in.insert(in.end(), content.begin(), content.end());
    return in;
}

std::vector<uint8_t> file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A DOS program of `image_length` bytes with `book` behind it, its offsets counted from
// there; the fuzzer adds the sum.
std::vector<uint8_t> dos_book(const pack::BookSource& book, uint32_t image_length)
{
    std::vector<uint8_t> file(image_length, 0x90);
    // The header counts 512-byte pages, rounded up, and the bytes used in the last one, with 0 for
    // a full page. An image of 512 bytes gives 1 and 0; one of 1500 gives 3 and 476, as 1500 -
    // 1024 = 476.
    const uint32_t pages = (image_length + 511) / 512, last = image_length % 512;
    const uint8_t header[] = {'M', 'Z', static_cast<uint8_t>(last), static_cast<uint8_t>(last >> 8),
                              static_cast<uint8_t>(pages), static_cast<uint8_t>(pages >> 8)};
    // Overwrites the first six bytes of the image, so image_length must be at least 6.
    std::copy(std::begin(header), std::end(header), file.begin());
    const auto container = pack::build_container(book, image_length);
    file.insert(file.end(), container.begin(), container.end());
    return file;
}

// Seeds for the octavo-pack sources fuzzer, tagged with its source numbers (manifest 0,
// chapter text 1, definitions 2, font 3, DOS book 4): the guide's sources and small ones.
void write_source_seeds(const fs::path& guide, const std::vector<pack::BookSource>& books, const fs::path& out)
{
    // One counter runs across all sources, which keeps every file name distinct.
    int n = 0;
    const auto seed = [&](uint8_t source, const std::vector<uint8_t>& content) {
        write(out / ("source" + std::to_string(source) + "-" + std::to_string(n++)), tagged(source, content));
    };
    seed(0, file_bytes(guide / "book.toml"));
    seed(0, bytes_of("[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n"));
    // The files named here are ones the sources fuzzer keeps in its scratch directory, so the
    // manifest's references can be resolved. The second chapter leaves out its title.
    seed(0, bytes_of("[book]\ntitle_lines = [\"T\", \"\", \"\"]\ntitle_frame_style = 9\nfont = \"font.bin\"\n"
                     "[chapter_defaults]\nprint_enabled = true\ntext_fg = \"yellow\"\n"
                     "[[chapter]]\ntitle = \"One\"\nfile = \"one.txt\"\n[[chapter]]\nfile = \"one.txt\"\n"
                     "[definitions]\nfile = \"defs.txt\"\nwindow_fg = 15\n"));
    // Directory order is unspecified, so the numbers these seeds get may differ between machines.
    for (const auto& entry : fs::directory_iterator(guide)) {
        const auto name = entry.path().filename().string();
        if (name == "definitions.txt")
            seed(2, file_bytes(entry.path()));
        else if (name.ends_with(".txt"))
            seed(1, file_bytes(entry.path()));
    }
    seed(1, bytes_of("#!program line\n`emphasis` |word| ~|literal| \t tab\r\n\xc3\xa9\xe2\x82\xac"));
    seed(2, bytes_of("\n== Modem\nA box.\n\n== fax\n #!NOTES,FILE.TXT\n"));
    seed(3, std::vector<uint8_t>(4096, 0x3C));
    std::vector<uint8_t> psf1 = {0x36, 0x04, 0x00, 16};
    // Growing the vector keeps the four header bytes and fills in 256 patterns of 16 bytes after
    // them.
    psf1.resize(4 + 256 * 16, 0x18);
    seed(3, psf1);
    std::vector<uint8_t> psf2 = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                                 0, 1, 0, 0, 16, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
    psf2.resize(32 + 256 * 16, 0x81);
    seed(3, psf2);
    for (const auto& book : books)
        for (const uint32_t image : {512u, 1500u})
            seed(4, dos_book(book, image));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " GUIDE_SOURCE_DIR CORPUS_DIR\n";
        return 2;
    }
    const fs::path out = argv[2];
    // Made before any seed is written, because opening an output file does not create its
    // directory.
    for (const char* target : {"container", "whole", "definitions", "positions", "input", "sources"})
        fs::create_directories(out / target);

    std::vector<pack::BookSource> books = fixture_books();
    pack::Problems problems;
    const auto guide = pack::load_sources(argv[1], problems);
    // Problems in the guide end the run before the first seed is written.
    if (!problems.empty()) {
        pack::report(problems, std::cerr);
        return 1;
    }
    books.push_back(guide.book);

    const auto scripts = key_scripts();
    for (size_t b = 0; b < books.size(); ++b) {
        // The offset must be the one make_reader sets on the reader, since the container is laid
        // out for it.
        const auto container = pack::build_container(books[b], fuzz::book_offset);
        const std::string name = "book" + std::to_string(b);
        write(out / "container" / name, container);
        for (size_t s = 0; s < scripts.size(); ++s)
            write(out / "whole" / (name + "-keys" + std::to_string(s)), whole_input(container, scripts[s], 0));
        write(out / "whole" / (name + "-chapter2"), whole_input(container, scripts[1], 0x82));
        if (books[b].definitions)
            write(out / "definitions" / name, pack::build_definitions_block(*books[b].definitions));
    }
    write(out / "positions" / "zero", positions_file({}));
    write(out / "positions" / "stored", positions_file({40, 1, 0, -1, 32767, -32768, 2}));
    // Under 500 bytes, so the positions fuzzer expects the run to end with code 1 and the file to
    // stay unchanged.
    write(out / "positions" / "short", positions_file({40}, 120));
    // Over 500 bytes: leaving a chapter that keeps positions must bring the file to exactly 500.
    write(out / "positions" / "long", positions_file({40, 3}, 700));
    const auto inputs = terminal_inputs();
    for (size_t i = 0; i < inputs.size(); ++i)
        write(out / "input" / ("keys" + std::to_string(i)), inputs[i]);
    write_source_seeds(argv[1], books, out / "sources");
    return 0;
}
