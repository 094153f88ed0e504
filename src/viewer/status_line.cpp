// The viewer's status line.
#include "viewer/status_line.h"

#include <string>

#include "base/text.h"
#include "viewer/viewer.h"

namespace octavo {

namespace {

// "\x18" and "\x19" are the arrows up and down.
constexpr std::string_view first_printing =
    " Top=        \x18 \x19 PgDn PgUp  <H>yperTxt  <F>ind  <N>ext  <M>ore  <Q>uit  F1-Help ";
constexpr std::string_view first_plain =
    " Top=        \x18 \x19 PgDn PgUp -Scroll <H>yperT <Q>uit <F>ind <N>ext <G>oto F1-Help ";
constexpr std::string_view second =
    " Top=          <G>oto# <P>rintScreen <Alt-P>rint All <Alt-D>isk <M>ore  F1-Help ";
// One character per column of row 25: each pass rewrites the whole row, so digits of a longer
// earlier position or an old note cannot remain.
static_assert(first_printing.size() == 80 && first_plain.size() == 80 && second.size() == 80);

constexpr int field_column = 7;
// Columns 7 to 18. The blanks after "Top=" end at column 13, so 120/999 just fits, and a longer
// position covers the arrows.
constexpr size_t field_width = 12;
// After the arrows, where no position field reaches (32767/32767 ends in column 17).
constexpr int note_column = 18;

} // namespace

std::string_view status_text(bool print_enabled, int choice)
{
    // Any choice other than 2 gets a first text, so an unexpected value still yields a full row.
    if (choice == 2)
        return second;
    return print_enabled ? first_printing : first_plain;
}

std::string position_field(int top_line, int line_count)
{
    return (int_to_text(top_line) + "/" + int_to_text(line_count)).substr(0, field_width);
}

// The order of the writes matters, since each one covers part of the one before.
void write_status_line(Screen& screen, const ChapterSettings& s, int line_count, const ViewerState& state)
{
    screen.write_at(1, screen_rows, s.status_fg, s.status_bg, status_text(s.print_enabled, state.status_choice));
    screen.write_at(field_column, screen_rows, s.status_fg, s.status_bg, position_field(state.top_line, line_count));
    if (!state.search_note.empty()) {
        std::string note(state.search_note);
        // Padding to 63 characters fills columns 18 to 80, so no key names show behind a short
        // note; a longer note is cut at the screen's edge.
        note.resize(screen_cols - note_column + 1, ' ');
        screen.write_at(note_column, screen_rows, s.status_fg, s.status_bg, note);
    }
}

} // namespace octavo
