// The EPUB 3 book: a stored ZIP with the package document, the navigation document, one
// XHTML document per chapter and one for the definitions as notes.
#include <cstdio>
#include <sstream>

#include "pack/export.h"
#include "pack/export_book.h"
#include "pack/zip_writer.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

// Builds the EPUB in memory as a ZIP and returns its bytes. export_epub adds the fixed entries
// first, then one document per record, then the definitions if the book has entries. The parts
// refer to one another by name: this container points to the package document, whose manifest
// lists the files and whose spine orders them by manifest id, while the contents and the word
// links use the file names. A renamed or added file must therefore change in several functions at
// once. The screen markup and style are shared with the web page.
constexpr const char* container_xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>
)";

// The head shared by the navigation, chapter and definition documents; document_end closes what it
// opens. These are XHTML, so empty elements need their closing slash, and the epub prefix must be
// declared here for the epub:type attributes used further down.
std::string document_start(const std::string& title)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" lang=\"en\" "
           "xml:lang=\"en\">\n<head>\n<meta charset=\"UTF-8\"/>\n<title>" +
           escaped(title) + "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n<body>\n";
}

constexpr const char* document_end = "</body>\n</html>\n";

// Turns an index from 0 into a name from 1: index 0 gives "chapter-1.xhtml". The manifest, the
// contents and the ZIP entries take the name from here, which keeps them in step.
std::string chapter_name(size_t i) { return "chapter-" + std::to_string(i + 1) + ".xhtml"; }

std::string chapter_document(const BoundBook& book, size_t i, const DefinitionLinks& links)
{
    const ChapterRecord& r = book.records[i];
    const std::string title = named_title(book, i);
    std::ostringstream out;
    out << document_start(title) << "<section id=\"chapter-" << i + 1 << "\">\n<h2>" << escaped(title)
        << "</h2>\n<pre class=\"screen " << fg_bg(r.text_fg, r.text_bg) << "\">";
    // A chapter that runs a program shows a note with the command in place of its lines. The
    // command is turned from CP437 into UTF-8 before it is escaped.
    if (const std::string command = program_command(book.chapter_lines[i]); !command.empty())
        out << "<span class=\"program\">This chapter runs a program: " << escaped(utf8_from_cp437(command))
            << "</span>\n";
    else
        for (const std::string& line : book.chapter_lines[i])
            out << html_line(line, r, links, "definitions.xhtml#definition-", true) << "\n";
    out << "</pre>\n</section>\n" << document_end;
    return out.str();
}

std::string definitions_document(const BoundBook& book)
{
    std::ostringstream out;
    out << document_start("Definitions") << "<section epub:type=\"endnotes\">\n<h2>Definitions</h2>\n"
        << html_definitions(book, "aside", " epub:type=\"endnote\"") << "</section>\n" << document_end;
    return out.str();
}

std::string navigation_document(const BoundBook& book)
{
    std::ostringstream out;
    out << document_start("Contents") << "<nav epub:type=\"toc\" id=\"toc\">\n<h1>" << escaped(one_line_title(book))
        << "</h1>\n<ol>\n";
    for (size_t i = 0; i < book.records.size(); ++i) {
        out << "<li><a href=\"" << chapter_name(i) << "\">" << escaped(named_title(book, i)) << "</a></li>\n";
    }
    // The same test guards the manifest item, the spine entry and the ZIP entry. They must agree,
    // or the package would name a file it does not hold.
    if (!book.definition_entries.empty())
        out << "<li><a href=\"definitions.xhtml\">Definitions</a></li>\n";
    out << "</ol>\n</nav>\n" << document_end;
    return out.str();
}

// A stable identifier: the same book gives the same one.
std::string identifier(const std::string& html)
{
    // The name joins the checksum and the length of the exported web page: a sum of 0x1a2b over
    // 5000 bytes gives "urn:octavo:00001a2b-5000". The modified stamp takes no part, so exporting
    // again later keeps the identifier, but a change to the page's markup or style changes it. The
    // buffer holds eight digits and the closing zero.
    const std::vector<uint8_t> bytes(html.begin(), html.end());
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", crc32_of(bytes));
    return "urn:octavo:" + std::string(hex) + "-" + std::to_string(bytes.size());
}

std::string package_document(const BoundBook& book, const std::string& id, const std::string& modified)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"book-id\" "
           "xml:lang=\"en\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
        << "<dc:identifier id=\"book-id\">" << escaped(id) << "</dc:identifier>\n"
        << "<dc:title>" << escaped(one_line_title(book)) << "</dc:title>\n<dc:language>en</dc:language>\n"
        << "<meta property=\"dcterms:modified\">" << modified << "</meta>\n</metadata>\n<manifest>\n"
        << "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
        << "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n";
    for (size_t i = 0; i < book.records.size(); ++i)
        out << "<item id=\"chapter-" << i + 1 << "\" href=\"" << chapter_name(i)
            << "\" media-type=\"application/xhtml+xml\"/>\n";
    if (!book.definition_entries.empty())
        out << "<item id=\"definitions\" href=\"definitions.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    out << "</manifest>\n<spine>\n";
    // The spine sets the reading order. Its idrefs must repeat the manifest ids written above; the
    // navigation document is in the manifest but not in the spine.
    for (size_t i = 0; i < book.records.size(); ++i)
        out << "<itemref idref=\"chapter-" << i + 1 << "\"/>\n";
    if (!book.definition_entries.empty())
        out << "<itemref idref=\"definitions\"/>\n";
    out << "</spine>\n</package>\n";
    return out.str();
}

} // namespace

std::vector<uint8_t> export_epub(const BoundBook& book, const std::string& modified)
{
    const DefinitionLinks links(book);
    ZipWriter zip;
    // EPUB requires this entry to come first and uncompressed, so that the type can be read at a
    // fixed place in the file.
    zip.add("mimetype", std::string("application/epub+zip"));
    zip.add("META-INF/container.xml", std::string(container_xml));
    zip.add("OEBPS/content.opf", package_document(book, identifier(export_html(book)), modified));
    zip.add("OEBPS/nav.xhtml", navigation_document(book));
    zip.add("OEBPS/style.css", screen_style());
    for (size_t i = 0; i < book.records.size(); ++i)
        zip.add("OEBPS/" + chapter_name(i), chapter_document(book, i, links));
    if (!book.definition_entries.empty())
        zip.add("OEBPS/definitions.xhtml", definitions_document(book));
    return zip.finish();
}

} // namespace octavo::pack
