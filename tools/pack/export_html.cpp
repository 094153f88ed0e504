// The web page: one file with its style inside, no script and nothing fetched.
#include <sstream>

#include "pack/export.h"
#include "pack/export_book.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

// Renders a book as one HTML page and supplies the screen markup that the EPUB shares. export_html
// writes the head with both styles, the title, the contents and then the chapters and definitions,
// joined by "#chapter-N" and "#definition-N" links. html_line turns the runs of a line into spans
// and links, whose classes come from fg_bg and must match the rules that screen_style generates.
// White space is kept in h1 because the title's lines are parted by plain newlines.
constexpr const char* page_style = R"(body{margin:2em auto;max-width:90ch;font-family:sans-serif;background:#fff;color:#000}
h1{font-family:monospace;white-space:pre;font-size:1.4em}
section.definition:target .screen{outline:3px solid #AA5500}
)";

void chapter(std::ostream& out, const BoundBook& book, size_t i, const DefinitionLinks& links)
{
    const ChapterRecord& r = book.records[i];
    const auto& lines = book.chapter_lines[i];
    out << "<section class=\"chapter\" id=\"chapter-" << i + 1 << "\">\n<h2>" << escaped(named_title(book, i))
        << "</h2>\n<pre class=\"screen " << fg_bg(r.text_fg, r.text_bg) << "\">";
    if (const std::string command = program_command(lines); !command.empty())
        out << "<span class=\"program\">This chapter runs a program: " << escaped(utf8_from_cp437(command))
            << "</span>\n";
    else
        for (const std::string& line : lines)
            out << html_line(line, r, links, "#definition-", false) << "\n";
    out << "</pre>\n</section>\n";
}

void definitions(std::ostream& out, const BoundBook& book)
{
    if (book.definition_entries.empty())
        return;
    out << "<section id=\"definitions\">\n<h2>Definitions</h2>\n" << html_definitions(book, "section", "")
        << "</section>\n";
}

} // namespace

std::string screen_style()
{
    // Blinking also covers the descendants, because a coloured span inside a blinking line has its
    // own colour and would stay visible. The steady rule wins over that by its two classes; the
    // reduced-motion rule wins over the blink rule by coming later, so it must stay below it.
    std::string css = R"(.screen{font-family:"DejaVu Sans Mono",monospace;white-space:pre;width:80ch;padding:0.5em 1ch;
line-height:1.2;overflow-x:auto;margin:0}
.screen a{text-decoration:none}
.screen a:hover,.screen a:focus{text-decoration:underline}
.program{font-style:italic}
section.definition{margin:1em 0}
section.definition .screen{width:auto;display:inline-block;min-width:20ch}
@keyframes blink{50%{color:transparent}}
.blink,.blink *{animation:blink 1s step-end infinite}
.screen .steady{animation:none}
@media (prefers-reduced-motion:reduce){.blink,.blink *{animation:none}}
)";
    // Sixteen foregrounds but eight backgrounds, the same ranges that fg_bg masks its numbers to,
    // so the classes it names have a rule here.
    for (int n = 0; n < 16; ++n) {
        const std::string c = pc_colour(static_cast<uint8_t>(n));
        css += ".fg" + std::to_string(n) + "{color:" + c + "}";
        if (n < 8) // the backgrounds a text screen has
            css += ".bg" + std::to_string(n) + "{background:" + c + "}";
        css += "\n";
    }
    return css;
}

// Bit 3 of a background is not part of its colour but makes the text blink.
bool blinks(uint8_t bg) { return (bg & 0x08) != 0; }

std::string fg_bg(uint8_t fg, uint8_t bg)
{
    // For example, foreground 14 on background 0x09 gives "fg14 bg1 blink".
    return "fg" + std::to_string(fg & 0x0F) + " bg" + std::to_string(bg & 0x07) + (blinks(bg) ? " blink" : "");
}

std::string html_line(const std::string& line, const ChapterRecord& r, const DefinitionLinks& links,
                      const std::string& target, bool note_ref)
{
    std::string out;
    for (const ShownRun& run : shown_runs(line)) {
        const std::string text = escaped(run.text);
        switch (run.kind) {
        case ShownRun::Kind::plain:
            out += text;
            break;
        case ShownRun::Kind::emphasis:
            // Emphasis sets the foreground alone; the background and any blinking come from the
            // enclosing screen.
            out += "<span class=\"fg" + std::to_string(r.emphasis_fg & 0x0F) + "\">" + text + "</span>";
            break;
        case ShownRun::Kind::word: {
            // A steady word in a blinking line keeps still, as on the screen.
            const std::string look =
                fg_bg(r.link_fg, r.link_bg) + (blinks(r.text_bg) && !blinks(r.link_bg) ? " steady" : "");
            // Entry numbers start at 1, and 0 means that the word has no entry to link to. Such a
            // word keeps the look of a link but becomes a span, so that no link leads nowhere.
            if (const int k = links.entry_of(run.word))
                out += "<a class=\"" + look + "\"" + (note_ref ? " epub:type=\"noteref\"" : "") + " href=\"" + target +
                       std::to_string(k) + "\">" + text + "</a>";
            else
                out += "<span class=\"" + look + "\">" + text + "</span>";
            break;
        }
        }
    }
    return out;
}

std::string export_html(const BoundBook& book)
{
    const DefinitionLinks links(book);
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        << escaped(one_line_title(book)) << "</title>\n<style>\n"
        << page_style << screen_style() << "</style>\n</head>\n<body>\n<header>\n<h1>";
    const auto title = title_lines(book);
    // The newline goes between the title's lines, not after the last, which would add an empty
    // line to the heading.
    for (size_t k = 0; k < title.size(); ++k)
        out << (k ? "\n" : "") << escaped(title[k]);
    out << "</h1>\n</header>\n<nav id=\"contents\">\n<h2>Contents</h2>\n<ol>\n";
    for (size_t i = 0; i < book.records.size(); ++i)
        out << "<li><a href=\"#chapter-" << i + 1 << "\">" << escaped(named_title(book, i)) << "</a></li>\n";
    out << "</ol>\n</nav>\n<main>\n";
    for (size_t i = 0; i < book.records.size(); ++i)
        chapter(out, book, i, links);
    definitions(out, book);
    out << "</main>\n</body>\n</html>\n";
    return out.str();
}

} // namespace octavo::pack
