// octavo-pack export: a bound book (made here or rebound from DOS) as a web page, an EPUB
// book or plain text.
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <ostream>

#include "pack/bound_book.h"
#include "pack/commands.h"
#include "pack/export.h"
#include "pack/output_file.h"
#include "pack/reader_file.h"
#include "pack/source_file.h"
#include "pack/source_text.h"

namespace octavo::pack {

namespace {

// Exports a bound book in a fixed order: choose the form, refuse an output that is the book
// itself, read the program, find where the book starts behind it, parse, render into memory and
// write last. run_export drives this and returns 0 or 1; a failure before the write leaves nothing
// new on disk. The form lookups compare names with ASCII capitals lowered and return nothing for
// an unknown one, leaving the message to the caller. Problems found while parsing are warnings,
// unless no chapter is left.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Now, or SOURCE_DATE_EPOCH when it is set, so that a build can make the same bytes again.
// Empty, it is as if unset; a value that is no whole number of seconds would date the book
// 1970 unseen, and is refused instead.
std::optional<std::string> modified_stamp(std::string& error)
{
    std::time_t t = std::time(nullptr);
    const char* set = std::getenv("SOURCE_DATE_EPOCH");
    const std::string text = set ? set : "";
    if (!text.empty()) {
        int64_t seconds = 0;
        const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        // from_chars takes a leading minus, so the first character must be a digit: "-5" is
        // refused here. It also stops at the first character that does not fit: "12abc" ends after
        // "12", short of the end. A number too large still consumes its digits, passes this test
        // and is caught by the next one.
        if (!std::isdigit(static_cast<unsigned char>(text[0])) || end != text.data() + text.size()) {
            error = "\"" + text + "\" is not a whole number of seconds since 1970-01-01, 0 or more";
            return std::nullopt;
        }
        // All digits, but more than 64 bits hold: far past the year 9999.
        if (failed != std::errc()) {
            error = "\"" + text + "\" is too large: it lies past the year 9999";
            return std::nullopt;
        }
        t = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    // The stamp's year has four digits.
    if (!gmtime_r(&t, &utc) || utc.tm_year + 1900 > 9999) {
        error = "\"" + text + "\" lies past the year 9999";
        return std::nullopt;
    }
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return stamp;
}

} // namespace

std::optional<ExportForm> export_form_of_extension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // The dot must belong to the file name, not to a directory: in "out.html/book" it comes before
    // the last slash, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    const std::string ext = lower(path.substr(dot + 1));
    if (ext == "html" || ext == "htm")
        return ExportForm::html;
    if (ext == "epub")
        return ExportForm::epub;
    if (ext == "txt")
        return ExportForm::text;
    return std::nullopt;
}

// The --format check in main.cpp calls this too, so a name added here is accepted on the command
// line as well.
std::optional<ExportForm> export_form_named(const std::string& name)
{
    const std::string n = lower(name);
    if (n == "html")
        return ExportForm::html;
    if (n == "epub")
        return ExportForm::epub;
    if (n == "txt" || n == "text")
        return ExportForm::text;
    return std::nullopt;
}

int run_export(const std::string& book_path, const std::string& output, const std::optional<std::string>& format,
               std::ostream& err)
{
    const auto fail = [&](const std::string& where, const std::string& message) {
        err << "octavo-pack: " << shown_name(where) << ": " << message << "\n";
        return 1;
    };
    const auto form = format ? export_form_named(*format) : export_form_of_extension(output);
    if (!form)
        return format ? fail(*format, "no such form: html, epub or txt")
                      : fail(output, "the form is not known from the name: end it in .html, .epub or .txt, "
                                     "or give --format");
    const InputFile inputs[] = {{"the book", book_path}};
    // This must come before the write, which would otherwise replace the book with its own export.
    if (const auto why = output_is_input(output, inputs))
        return fail(output, *why);
    std::string error;
    const auto content = read_source(book_path, program_source, error);
    if (!content)
        return fail(book_path, error);
    const std::vector<uint8_t> file(content->begin(), content->end());
    const auto start = find_book_start(file);
    if (!start)
        return fail(book_path, "neither a Linux nor a DOS program: no book to export");
    // An offset at the end of the file means that the program stands alone, with no book bytes
    // behind it.
    if (start->offset >= file.size())
        return fail(book_path, bare_program(file, *start) + ": there is no book to export");
    if (const auto why = not_the_reader(file, *start))
        err << "octavo-pack: warning: " << shown_name(book_path) << ": " << *why << "\n";
    Problems problems;
    const BoundBook book = read_bound_book(file, start->offset, book_path, problems);
    for (const auto& p : problems.list())
        err << "octavo-pack: warning: " << p.place << ": " << p.message << "\n";
    // The warnings are already printed by now, so the user sees the reasons before this refusal.
    if (book.records.empty())
        return fail(book_path, "no chapter could be read: nothing to export");

    std::vector<uint8_t> bytes;
    switch (*form) {
    case ExportForm::html: {
        const std::string page = export_html(book);
        bytes.assign(page.begin(), page.end());
        break;
    }
    case ExportForm::epub: {
        // The stamp is made for this form alone: a bad SOURCE_DATE_EPOCH does not stop a web page
        // or plain text.
        const auto stamp = modified_stamp(error);
        if (!stamp)
            return fail("SOURCE_DATE_EPOCH", error + "; nothing written");
        bytes = export_epub(book, *stamp);
        break;
    }
    case ExportForm::text: {
        const std::string text = export_text(book);
        bytes.assign(text.begin(), text.end());
        break;
    }
    }
    if (!write_file_atomically(output, bytes, false, error)) {
        err << "octavo-pack: " << error << "\n"; // it names the file
        return 1;
    }
    return 0;
}

} // namespace octavo::pack
