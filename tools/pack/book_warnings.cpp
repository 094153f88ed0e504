// The warnings that a source directory and a bound book give alike, each told at the place
// that the caller names.
#include "pack/book_warnings.h"

#include <algorithm>
#include <set>

#include "pack/colours.h"
#include "pack/markup_checks.h"
#include "pack/manifest_fields.h"
#include "base/text.h"
#include "format/definition_records.h"
#include "format/list_box.h"
#include "format/markup.h"
#include "format/plain_text.h"

namespace octavo::pack {

namespace {

// The widest definition line that its window shows inside the frame.
constexpr size_t max_window_text = 77;

// The window's text starts in column 3: its frame in column 80 takes what passes 79.
void warn_of_wide_lines(const DefinitionSource& e, const std::function<std::string(size_t line)>& at,
                        Problems& problems)
{
    if (std::any_of(e.lines.begin(), e.lines.end(), [](const std::string& l) { return is_program_line(l); }))
        return; // no window is shown
    for (size_t i = 0; i < e.lines.size(); ++i)
        if (const size_t n = e.lines[i].size(); n > max_window_text && n <= static_cast<size_t>(max_definition_width))
            problems.warn(at(i + 1), "a line of " + std::to_string(n) + " characters runs over its window's "
                                         "right frame (" + std::to_string(max_window_text) + " fit inside)");
}

// "==  hail" defines " hail": the blanks past the heading's first are the word's, as the
// reader looks it up, so that a bound book's word is read and written back as it stands.
// Where the word without its blanks has a definition of its own, the heading may be meant
// as it stands: the advice to write it so is left out.
void warn_of_leading_blank(const std::string& word, const std::string& place, const std::set<std::string>& defined,
                           Problems& problems)
{
    const size_t letters = word.find_first_not_of(' ');
    if (letters == 0 || letters == std::string::npos)
        return;
    const bool unblanked_defined = defined.contains(upper_case(word.substr(letters)));
    const std::string meant = utf8_from_cp437(word.substr(letters));
    problems.warn(place, "the word \"" + utf8_from_cp437(word) + "\" starts with a blank, which a link reaches only as "
                         "\"|" + utf8_from_cp437(word) + "|\"" +
                             (unblanked_defined ? std::string()
                                                : "; for |" + meant + "|, write its heading \"== " + meant +
                                                      "\" (one blank after \"==\")"));
}

// The attribute's top bit blinks the text: a background of 8..15 is the one 8 below it.
constexpr uint8_t first_blinking_background = 8;

void warn_of_background(std::string_view field, uint8_t value, const std::string& place,
                        std::set<std::string>& warned, Problems& problems)
{
    if (!field.ends_with("_bg") || value < first_blinking_background || value > 15 ||
        !warned.insert(place + ": " + std::string(field)).second)
        return;
    const std::string shown = colour_name(static_cast<uint8_t>(value - first_blinking_background));
    problems.warn(place, std::string(field) + " \"" + colour_name(value) + "\": a background of 8..15 shows as the "
                         "colour 8 below it with blinking text, here " + shown + " (" +
                         std::to_string(value - first_blinking_background) + "); write \"" + shown +
                         "\" for steady text");
}

std::string counted(int n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// A chapter menu that does not fit where the header puts it: the reader moves it in, or
// shows fewer titles at a time, as its list box rules say.
void warn_of_menu_place(const BookSource& book, const FieldWarningPlaces& places, Problems& problems)
{
    std::vector<std::string> titles;
    for (const auto& c : book.chapters)
        titles.push_back(c.record.title);
    const ListPlace asked = chapter_menu_place(book.header);
    const ListBox box = chapter_menu_box(book.header, titles);
    const auto n = [](int v) { return std::to_string(v); };
    if (asked.column != 0 && box.left != asked.column) {
        const int columns = box.right - box.left + 1;
        problems.warn(places.header("menu_column"),
                      "menu_column = " + n(asked.column) + ": the chapter menu is " + n(columns) +
                          " columns wide with its frame and would end in column " + n(asked.column + columns - 1) +
                          ", past the screen's " + n(list_screen_columns) + "; the reader moves it to columns " +
                          n(box.left) + " to " + n(box.right));
    }
    if (box.top != asked.top_row || box.rows < box.asked_rows)
        problems.warn(places.header("menu_row"),
                      "menu_row = " + n(asked.top_row) + ": the chapter menu's frame and its " +
                          counted(box.asked_rows, "row") + " of titles need rows " + n(asked.top_row) + " to " +
                          n(asked.top_row + box.asked_rows + 1) + ", past the screen's " + n(list_screen_rows) +
                          "; the reader puts it on rows " + n(box.top) + " to " + n(box.bottom) + " with " +
                          counted(box.rows, "title") + " showing at a time, its bottom frame over the key hint");
}

} // namespace

void check_fields(const BookSource& book, const FieldWarningPlaces& places, Problems& problems)
{
    std::set<std::string> warned;
    for (const auto& [field, command] : {std::pair<const char*, const std::string&>{"startup_program", book.header.startup_program},
                                         {"exit_program", book.header.exit_program}})
        if (const auto end = command_end_warning(command))
            problems.warn(places.header(field), std::string(field) + ": " + end->message);
    if (book.chapters.size() > 1) { // one chapter: no title screen or menu
        for (const auto& f : header_fields)
            warn_of_background(f.name, book.header.*f.member, places.header(f.name), warned, problems);
        warn_of_menu_place(book, places, problems);
    }
    for (size_t i = 0; i < book.chapters.size(); ++i)
        for (const auto& f : chapter_fields)
            warn_of_background(f.name, book.chapters[i].record.*f.member, places.chapter(i, f.name), warned,
                               problems);
    if (book.definitions)
        warn_of_background("window_bg", book.definitions->window_bg, places.definitions("window_bg"), warned,
                           problems);
}

ChapterLinks chapter_links(const std::vector<std::string>& lines)
{
    ChapterLinks links;
    if (!lines.empty() && runs_program(lines.front()))
        return links;
    for (size_t i = 0; i < lines.size(); ++i)
        if (auto word = hypertext_word(lines[i]))
            links.emplace_back(i + 1, std::move(*word));
    return links;
}

void check_words(const std::vector<ChapterLinks>& links, const std::vector<DefinitionSource>* definitions,
                 const WordPlaces& places, Problems& problems)
{
    std::set<std::string> defined;
    for (size_t k = 0; definitions && k < definitions->size(); ++k)
        defined.insert(upper_case((*definitions)[k].word));
    for (size_t k = 0; definitions && k < definitions->size(); ++k) {
        const auto& e = (*definitions)[k];
        warn_of_leading_blank(e.word, places.definition_line(k, 0), defined, problems);
        warn_of_wide_lines(e, [&](size_t line) { return places.definition_line(k, line); }, problems);
        for (size_t i = 0; i < e.lines.size(); ++i)
            if (is_program_line(e.lines[i]))
                if (const auto end = command_end_warning(std::string_view(e.lines[i]).substr(std::min<size_t>(3, e.lines[i].size()))))
                    problems.warn(places.definition_line(k, i + 1), end->message);
    }
    // Without definitions no link opens: every word is warned of.
    for (size_t i = 0; i < links.size(); ++i)
        for (const auto& [line, word] : links[i])
            if (!defined.count(upper_case(word)))
                problems.warn(places.chapter_line(i, line), "|" + utf8_from_cp437(word) + "| has no definition");
}

} // namespace octavo::pack
