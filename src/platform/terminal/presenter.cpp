// Sends video memory to the terminal: CP437 glyphs, DOS colours, only what changed.
#include "platform/terminal/presenter.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminfo_entry.h"
#include "platform/wait_end.h"

namespace octavo::terminal {

std::string small_terminal_notice(int cols, int rows)
{
    return "Octavo needs a terminal of at least 80x25 (now " + std::to_string(cols) + "x" +
           std::to_string(rows) + ").";
}

std::vector<std::string> notice_lines(const std::string& notice, int cols)
{
    const size_t width = static_cast<size_t>(std::max(cols, 1));
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < notice.size()) {
        const size_t end = std::min(notice.find(' ', at), notice.size());
        std::string word = notice.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.size() + 1 + word.size() <= width) {
            line += ' ' + word;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        // A word wider than the terminal is cut where the row ends.
        while (word.size() > width) {
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        line = word;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

namespace {

// How long the end of the run waits for a terminal that takes its bytes slowly or not at
// all: a person sees the terminal given back; a stopped one does not hold the end up.
constexpr std::chrono::milliseconds last_bytes_wait{1000};

// All of it, through interruptions and a terminal that takes its time, unless the run is
// ending: a terminal that takes nothing must not hold the end up. The count written.
size_t write_out(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size() && termination_asked() == 0) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            usleep(1000);
        } else if (n < 0 && errno != EINTR) {
            break; // the terminal is gone: nothing to show it on
        }
    }
    return done;
}

// What the terminal takes of `bytes` within `limit`, or until `wake_fd` (-1: none) becomes
// readable. The writes do not block; the descriptor's file description is the shell's too,
// so its flags are put back as they were.
void write_within(int fd, std::string_view bytes, int wake_fd, std::chrono::milliseconds limit)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || ((flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0))
        return; // a write that may block cannot be bounded
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
        const int ready = poll(fds, wake_fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready == 0 || (fds[1].revents & POLLIN) != 0)
            break;
    }
    if ((flags & O_NONBLOCK) == 0)
        fcntl(fd, F_SETFL, flags);
}

} // namespace

void Presenter::resized(int cols, int rows)
{
    cols_ = cols;
    rows_ = rows;
    place_screen();
    invalidate();
}

void Presenter::place_screen()
{
    origin_col_ = cols_ > screen_cols ? (cols_ - screen_cols) / 2 : 0;
    origin_row_ = rows_ > screen_rows ? (rows_ - screen_rows) / 2 : 0;
    // Without a way to reach a column from the line's start, the screen stays at the left.
    if (!caps_.column_address && !caps_.column_forward)
        origin_col_ = 0;
    frame_caps_ = larger() ? caps_at_origin(caps_, origin_col_, origin_row_, cols_ > screen_cols) : caps_;
}

std::optional<std::pair<int, int>> Presenter::screen_cell(int x, int y) const
{
    if (cols_ < screen_cols || rows_ < screen_rows)
        return std::nullopt;
    x -= origin_col_;
    y -= origin_row_;
    if (x < 0 || x >= screen_cols || y < 0 || y >= screen_rows)
        return std::nullopt;
    return std::pair{x, y};
}

void Presenter::start(int out_fd, bool colours_wanted, int cols, int rows)
{
    out_fd_ = out_fd;
    cols_ = cols;
    rows_ = rows;
    depth_ = colours_wanted ? terminfo_colour_depth() : ColourDepth::none;
    caps_ = terminfo_caps(depth_);
    place_screen();
}

void Presenter::enter(bool first)
{
    std::string text;
    // G1 made the line-drawing set, once, so that the attribute resets that select G0
    // leave the terminal in a known state.
    if (first)
        text += terminfo_text("enacs");
    text += terminfo_text("smcup"); // the alternate screen: the shell's text stays as it was
    // The whole terminal scrolls, whatever region an earlier program left.
    if (caps_.scroll_region && rows_ > 0)
        text += caps_.scroll_region(0, rows_ - 1);
    text += caps_.reset_attributes;
    text += terminfo_text("rmir"); // insert mode would push our cells along the row
    text += terminfo_text("smam"); // the last-column rules of the encoder assume wrapping on
    text += terminfo_text("smkx"); // the keypad sends the keys its entry names
    if (depth_ != ColourDepth::none)
        text += terminfo_text("op"); // the terminal's own colours, for the notice
    held_ += text;
    if (rows_ == screen_rows && caps_.scroll_region) {
        model_.region_top = 1;
        model_.region_bottom = screen_rows;
    }
}

void Presenter::leave()
{
    std::string text = encode_release(caps_, model_, rows_);
    if (depth_ != ColourDepth::none)
        text += terminfo_text("op");
    // Our frames leave the cursor anywhere: the shell's prompt comes on the bottom line.
    // Without an alternate screen our last frame stays: the prompt's line is emptied first,
    // or the shell would write over the status line.
    const std::string normal_screen = terminfo_text("rmcup");
    if (rows_ > 0) {
        text += caps_.cursor_address(rows_ - 1, 0);
        if (normal_screen.empty())
            text += caps_.clear_to_line_end;
    }
    text += terminfo_text("rmkx");
    text += normal_screen;
    // Back on the normal screen the cursor stands where it stood before the reader; what
    // writes next (the shell, a program run) starts at the line's first column.
    text += caps_.carriage_return;
    send_last(text);
    notice_shown_.clear();
}

void Presenter::show_notice(int cols, int rows)
{
    if (cols < 1 || rows < 1)
        return;
    const std::string notice = small_terminal_notice(cols, rows);
    if (notice_shown_ == notice)
        return;
    // Plain attributes and no region, then the notice wrapped over the rows there are; what
    // does not fit is left out.
    std::string text = encode_release(caps_, model_, rows_);
    text += caps_.clear_screen;
    const std::vector<std::string> lines = notice_lines(notice, cols);
    for (int row = 0; row < rows && static_cast<size_t>(row) < lines.size(); ++row)
        text += caps_.cursor_address(row, 0) + lines[static_cast<size_t>(row)];
    text += caps_.cursor_invisible;
    send(text);
    model_ = TerminalModel{}; // the frames start again from a terminal they know nothing of
    notice_shown_ = notice;
}

void Presenter::present(const VideoMemory& video, const CursorState& cursor)
{
    last_ = video;
    last_cursor_ = cursor;
    have_last_ = true;
    if (ending_)
        return;
    if (too_small()) {
        show_notice(cols_, rows_);
        return;
    }
    // An invalid model clears the whole terminal. A larger one is cleared here in its own
    // colours, so that the margins keep them, and every cell of the screen drawn over it.
    if (larger() && !model_.valid) {
        held_ += caps_.reset_attributes + caps_.clear_screen;
        model_ = TerminalModel{};
        model_.valid = true;
    }
    encode_frame(frame_caps_, model_, video, cursor, frame_bytes_);
    send(frame_bytes_);
}

void Presenter::send(const std::string& text)
{
    if (held_.empty()) {
        write_out(out_fd_, text);
        return;
    }
    held_ += text;
    flush_held();
}

void Presenter::flush_held()
{
    // While ending, what is held goes out with the terminal's giving back, if at all.
    if (held_.empty() || ending_)
        return;
    write_out(out_fd_, held_);
    held_.clear();
}

void Presenter::send_last(const std::string& text)
{
    held_ += text;
    std::string_view rest = held_;
    if (!ending_)
        rest.remove_prefix(write_out(out_fd_, rest));
    // An end asked while these bytes waited for the terminal: its own signal woke the
    // pipe, so only the time bounds what is left.
    if (!rest.empty() && (ending_ || termination_asked() != 0))
        write_within(out_fd_, rest, ending_ ? wake_fd_ : -1, last_bytes_wait);
    held_.clear();
}

void Presenter::end_soon(int wake_fd)
{
    ending_ = true;
    wake_fd_ = wake_fd;
}

void Presenter::redraw()
{
    invalidate();
    if (have_last_)
        present(last_, last_cursor_);
}

} // namespace octavo::terminal
