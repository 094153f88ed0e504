// octavo-pack new: a small book that builds as it stands, to start from.
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "pack/colours.h"
#include "pack/commands.h"
#include "pack/manifest_fields.h"
#include "pack/manifest_writing.h"
#include "pack/output_file.h"

namespace octavo::pack {

namespace fs = std::filesystem;

namespace {

const char* kind_comment(FieldKind kind, int max)
{
    switch (kind) {
    case FieldKind::colour: return "a colour name or 0..15";
    case FieldKind::flag: return "true or false";
    case FieldKind::align: return "centre, left, right (or 0..2)";
    case FieldKind::placement: return "centre, left, right, full-width (or 0..3)";
    case FieldKind::character: return "one character or a code 0..255";
    // Number fields are told apart by their highest value alone: 9, 4 and 80 have their own words,
    // and any other maximum gets the text about row 8. A new number field that this text does not
    // fit needs a branch here.
    case FieldKind::number: return max == 9 ? "0 none, 1 single, 2 double, 3 and 4 mixed; 5..9 shadowed"
                                   : max == 4 ? "0..4, as title_frame_style"
                                   : max == 80 ? "0 centres the menu"
                                               : "0 is row 8";
    }
    return "";
}

// "# name = default    # what it takes", every field of a table.
template <class Record, size_t N>
void commented_fields(std::ostream& s, const Field<Record> (&fields)[N], const Record& defaults)
{
    for (const auto& f : fields) {
        std::string line = "# " + std::string(f.name) + " = " + manifest_value(f.kind, defaults.*f.member, f.max);
        // Pad by characters, not bytes: a fill character may take three.
        const auto width = static_cast<size_t>(std::count_if(line.begin(), line.end(), [](char c) {
            // UTF-8 bytes after a character's first have the form 10xxxxxx and are not counted, so
            // a character of three bytes adds one to the width.
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
        // Lines the comments up in one column: a width of 30 gets 4 blanks, while 34 or more gets
        // a single one to keep the "#" off the value.
        line.append(width < 34 ? 34 - width : 1, ' ');
        s << line << "# " << kind_comment(f.kind, f.max) << "\n";
    }
}

// Only the title lines, the chapters' titles and files and the definitions file are live settings.
// The rest are comments showing the values of default_header and default_chapter, the same ones
// that manifest_text compares with when it leaves fields out.
std::string manifest()
{
    std::ostringstream s;
    s << "# The book's manifest, read by octavo-pack build. Every field is named here with its\n"
         "# default; a line left commented out keeps the default. Colours are black, blue, green,\n"
         "# cyan, red, magenta, brown, light-grey, dark-grey, light-blue, light-green, light-cyan,\n"
         "# light-red, light-magenta, yellow, white, or 0..15; a background of 8..15 shows as the\n"
         "# colour 8 below it with blinking text.\n"
         "\n[book]\n"
         "title_lines = [\"A New Book\", \"\", \"written with Octavo\"]   # up to 3 lines of 70 characters\n";
    // The fields must follow their own heading: a TOML key belongs to the last table heading above
    // it, and a line here becomes live once its "# " is taken away.
    commented_fields(s, header_fields, default_header());
    s << "# startup_program = \"\"            # run when the book opens (70 characters)\n"
         "# exit_program = \"\"               # run when the book ends (70 characters)\n"
         "# font = \"font.bin\"               # 4096 bytes raw, or a PSF font of 256 glyphs of 8x16\n"
         "\n# Any chapter field, given once for all chapters.\n[chapter_defaults]\n";
    commented_fields(s, chapter_fields, default_chapter());
    // These file names must match those in run_new, or the new book would name chapters that were
    // not written.
    s << "\n# One [[chapter]] for each chapter, 1 to 250, in the order of the menu.\n"
         "[[chapter]]\n"
         "title = \"Welcome\"                 # at most 50 characters\n"
         "file = \"01-welcome.txt\"           # 790 lines of 81 characters at most\n"
         "\n[[chapter]]\ntitle = \"Markup\"\nfile = \"02-markup.txt\"\n"
         "\n[definitions]\n"
         "file = \"definitions.txt\"\n"
         "# window_fg = \"" << colour_name(default_window_fg) << "\"\n"
         "# window_bg = \"" << colour_name(default_window_bg) << "\"\n";
    return s.str();
}

// The book that the text's build command writes, in the current directory: named after the
// sources' directory but never that directory itself, which "mybook -o mybook" would be.
std::string book_file_for(const std::string& dir)
{
    // Normalising comes first, so that "a/../mybook/" and "mybook/" both end as mybook-book; a
    // path ending in a slash has no file name until parent_path takes the slash off.
    auto path = fs::path(dir).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path(); // "mybook/"
    const std::string name = path.filename().string();
    // Paths such as "/", "." and ".." leave no name to build on.
    return name.empty() || name == "." || name == ".." ? "my-book" : name + "-book";
}

// The directory as the text names it: as given when it is plain and the command line short,
// else "DIR".
std::string welcome(const std::string& given)
{
    const bool plain = given.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/-") == std::string::npos;
    std::string dir = given, book = book_file_for(given);
    const std::string build_line = "    octavo-pack build " + dir + " -o " + book;
    // Only the build line is measured, as it is the longest that holds the directory. For a plain
    // name of n characters it takes 31 + 2n: 23 give 77 and stay, 24 give 79 and turn to DIR. Both
    // names change together, so that the commands in the text agree.
    if (!plain || build_line.size() > 78) {
        dir = "DIR";
        book = "my-book";
    }
    return "Welcome to your new book.\n"
           "\n"
           "This chapter is the file 01-welcome.txt. book.toml names the chapters, their\n"
           "titles and colours, and the title screen that comes before the menu.\n"
           "\n"
           "Change the texts, then build the book and read it:\n"
           "\n"
           "    octavo-pack build " + dir + " -o " + book + "\n"
           "    ./" + book + "\n"
           "\n"
           "or open it at once, without writing a book file:\n"
           "\n"
           "    octavo-pack preview " + dir + "\n"
           "\n"
           "Lines hold at most 81 characters, and 78 or fewer read best.\n";
}

// The text shows the rules on itself, so its marks count: back-quotes stay in pairs, and the first
// line must not start with "#", or the chapter would run a program.
const char* markup =
    "How a chapter is marked up\n"
    "\n"
    "Back-quotes switch `emphasis` on and off; they take no column.\n"
    "The first two bars of a line enclose a |hypertext| word: press H to read it.\n"
    "~| With a tilde before a bar, a line shows as it stands: `quotes`, |bars| too.\n"
    "\n"
    "A chapter whose first line starts with # runs a program instead, its command\n"
    "line from the third character of that line on.\n"
    "\n"
    "octavo-pack check warns of markup that the reader would show otherwise than\n"
    "you may mean, such as an emphasis left open.\n";

// The heading word is the one that the markup chapter links; change both together.
const char* definitions =
    "== hypertext\n"
    "A word between two bars. H shows its definition in a window like this one:\n"
    "at most 19 lines of at most 80 characters. Each entry of definitions.txt\n"
    "starts with a heading line, two equals signs and the word.\n";

} // namespace

int run_new(const std::string& dir, std::ostream& err)
{
    // A missing or an empty directory gives no reason to refuse; otherwise the command ends here,
    // before it makes anything.
    if (const auto why = used_directory(dir)) {
        err << "octavo-pack: " << shown_name(dir) << ": " << *why << "; start a book in a new directory\n";
        return 1;
    }
    const std::pair<std::string, std::string> files[] = {
        {manifest_name, manifest()}, {"01-welcome.txt", welcome(dir)}, {"02-markup.txt", markup},
        {"definitions.txt", definitions}};
    // On a failure write_source_directory has already told err and set about removing what it
    // made, so only the exit code is left to give.
    return write_source_directory(dir, files, err) ? 0 : 1;
}

} // namespace octavo::pack
