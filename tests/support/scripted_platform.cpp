// Scripted input, fake clock and recordings for headless runs.
#include "support/scripted_platform.h"

#include <algorithm>

namespace octavo {

namespace {

// Prints into the scripted platform's record.
class ScriptedPrinter : public PrinterPort {
public:
    explicit ScriptedPrinter(ScriptedPlatform& platform) : platform_(platform) {}
    uint8_t status() override { return platform_.printer_status_byte; }
    bool write(std::span<const uint8_t> bytes) override
    {
        // A failing write returns before anything is recorded, so `printed` and
        // `screen_at_first_print` keep only what successful writes left.
        if (platform_.printer_write_fails)
            return false;
        // Taken once, by the first write that succeeds; later writes leave it as it is.
        if (!platform_.screen_at_first_print)
            platform_.screen_at_first_print = platform_.presented();
        platform_.printed.insert(platform_.printed.end(), bytes.begin(), bytes.end());
        return true;
    }
    bool end_job() override
    {
        // A job that fails is counted too.
        ++platform_.printer_jobs_ended;
        return !platform_.printer_job_fails;
    }

private:
    ScriptedPlatform& platform_;
};

} // namespace

ScriptedPlatform& ScriptedPlatform::key(int key_code)
{
    using K = InputEvent::Kind;
    // Tested first because question_shown is -1 and would otherwise pass the < 128 test as
    // character 255.
    if (key_code == question_shown)
        return later();
    InputEvent e;
    if (key_code < 128) {
        e = {K::character, static_cast<uint8_t>(key_code)};
    } else if (key_code <= 133) {
        // Indexed by key_code - 128, so 128 is wheel up and 133 the left button; 130 and 131 queue
        // events of kind none.
        static constexpr K mouse_kinds[] = {K::wheel_up, K::wheel_down, K::none, K::none,
                                            K::mouse_right, K::mouse_left};
        e = {mouse_kinds[key_code - 128], 0};
    } else {
        e = {K::extended, static_cast<uint8_t>(key_code - 128)};
    }
    events_.push_back({e});
    return *this;
}

ScriptedPlatform& ScriptedPlatform::type(std::string_view text)
{
    for (char c : text)
        events_.push_back({{InputEvent::Kind::character, static_cast<uint8_t>(c)}});
    return *this;
}

ScriptedPlatform& ScriptedPlatform::event(InputEvent e)
{
    events_.push_back({e});
    return *this;
}

ScriptedPlatform& ScriptedPlatform::click(int col, int row)
{
    InputEvent e{InputEvent::Kind::mouse_left, 0};
    e.col = static_cast<uint8_t>(col);
    e.row = static_cast<uint8_t>(row);
    return event(e);
}

ScriptedPlatform& ScriptedPlatform::later()
{
    events_.push_back({{}, true});
    return *this;
}

ScriptedPlatform& ScriptedPlatform::after_ms(int ms)
{
    events_.push_back({{}, false, ms});
    return *this;
}

ScriptedPlatform& ScriptedPlatform::paste(std::string_view text)
{
    for (char c : text)
        events_.push_back({{InputEvent::Kind::character, static_cast<uint8_t>(c), true}});
    return *this;
}

bool ScriptedPlatform::script_done() const
{
    // Markers and gaps left in the queue do not count, only events nobody has read.
    return std::all_of(events_.begin(), events_.end(), [](const Scripted& s) { return !s.arrived(); });
}

void ScriptedPlatform::flush_input()
{
    // Stops at a gap, which stays queued, or just after a later() marker, which is used up but not
    // counted. With a, b, later(), c queued, a and b are flushed and c remains.
    while (!events_.empty() && events_.front().gap_ms == 0) {
        const bool boundary = events_.front().later;
        events_.pop_front();
        if (boundary)
            break;
        ++flushed_;
    }
}

void ScriptedPlatform::advance_ms(int ms) { clock_ms_ += static_cast<uint64_t>(ms); }

void ScriptedPlatform::present(const VideoMemory& video, const CursorState& cursor)
{
    ++present_count_;
    // Stored before on_present runs, so the callback already finds this screen in presented().
    presented_ = video;
    presented_cursor_ = cursor;
    if (on_present)
        on_present(video);
}

std::string ScriptedPlatform::presented_row(int row) const
{
    std::string s;
    for (int col = 1; col <= screen_cols; ++col)
        s.push_back(static_cast<char>(presented_.at(col, row).ch));
    return s;
}

InputEvent ScriptedPlatform::read_event(int timeout_ms)
{
    // The reader waits: what was to arrive later arrives now, and the clock runs on.
    while (!events_.empty() && !events_.front().arrived()) {
        int& gap = events_.front().gap_ms;
        // The wait ends inside the gap, and the rest is kept for the next call: with a gap of 500
        // and a timeout of 200, the clock moves 200 and 300 remain. A later() marker has gap 0, so
        // even a zero timeout passes it.
        if (timeout_ms >= 0 && timeout_ms < gap) {
            advance_ms(timeout_ms);
            gap -= timeout_ms;
            return {};
        }
        advance_ms(gap);
        // A negative timeout waits without limit and must stay negative; a finite one is reduced
        // by the gap just spent.
        if (timeout_ms >= 0)
            timeout_ms -= gap;
        events_.pop_front();
    }
    if (!events_.empty()) {
        InputEvent e = events_.front().event;
        events_.pop_front();
        if (e.came_ms == 0) // it comes as the reader reads it, unless the script says when
            e.came_ms = clock_ms_;
        return e;
    }
    // An unlimited wait on an empty script could never end, so it throws instead of hanging.
    if (timeout_ms < 0)
        throw ScriptExhausted{};
    advance_ms(timeout_ms);
    return {};
}

MouseButtons ScriptedPlatform::mouse_buttons()
{
    if (held_polls_ > 0) {
        --held_polls_;
        return {true, false, false};
    }
    return {};
}

// 18.2 ticks a second, rounded down: 1000 ms gives 18. Multiplying first, in 64 bits, keeps the
// fraction until the division.
uint32_t ScriptedPlatform::ticks() { return static_cast<uint32_t>(clock_ms_ * 182 / 10000); }

std::optional<std::string> ScriptedPlatform::environment(const std::string& name)
{
    const auto it = environment_variables.find(name);
    if (it == environment_variables.end())
        return std::nullopt;
    return it->second;
}

int ScriptedPlatform::run_child(const std::string& program, const std::vector<std::string>& arguments)
{
    // Recorded before child_action runs, so the action finds its own run in children_run();
    // child_exit_status counts only when no action is set.
    children_run_.push_back({program, arguments});
    if (child_action)
        return child_action(children_run_.back());
    return child_exit_status;
}

void ScriptedPlatform::load_font(const uint8_t* patterns, int height)
{
    // Copies 256 patterns of `height` bytes, 4096 for height 16; `patterns` must point to at least
    // that many.
    fonts_loaded_.emplace_back(patterns, patterns + 256 * height);
    book_font_shown_ = true;
}

} // namespace octavo

namespace octavo {

std::unique_ptr<PrinterPort> ScriptedPlatform::open_printer_port(const std::optional<std::string>& setting)
{
    ++printer_opens;
    printer_setting = setting;
    if (real_printer)
        return open_printer_device(setting, printer_stall_ms);
    // The port keeps a reference to this platform, which must outlive it; the record stays here
    // after the port is gone.
    return std::make_unique<ScriptedPrinter>(*this);
}

} // namespace octavo
