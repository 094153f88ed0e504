// Message bar, pauses, console colours, text helpers, error texts and the exit chain.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/scripted_platform.h"
#include "base/heap.h"
#include "screen/message_bar.h"
#include "base/run_time_error.h"
#include "base/text.h"
#include "platform/memory.h"

#include <algorithm>

using namespace octavo;

TEST(MessageBar, CentredOnRow19UntilAKeyAndThenGone)
{
    ScriptedPlatform p;
    p.key(key::mouse_down).key('k'); // the movement does not end it, the key does
    Screen s(p);
    s.write_at(1, 19, 7, 0, "under");
    message_bar(s, "Printer not ready");
    EXPECT_NE(p.presented_row(19).find("Printer not ready"), std::string::npos);
    EXPECT_EQ(p.presented_row(19).find("Printer not ready"), 31u); // columns 32..48
    EXPECT_EQ(p.presented().at(1, 18).ch, 201);
    EXPECT_EQ(p.presented().at(32, 19).attr, 0x4E);
    EXPECT_EQ(s.row_text(19).substr(0, 5), "under");
    EXPECT_FALSE(s.cursor().visible);
    EXPECT_TRUE(p.script_done());
}

TEST(MessageBar, AnyTypedCharacterOrPressEndsItAndNothingAfter)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedPlatform&)> ender;
    };
    const Case cases[] = {
        {"a letter", [](ScriptedPlatform& p) { p.type("k"); }},
        {"a letter beyond ASCII, whose PC byte is also a mouse event's number", [](ScriptedPlatform& p) { p.type("\x84"); }},
        {"Esc", [](ScriptedPlatform& p) { p.key(key::esc); }},
        {"the left button", [](ScriptedPlatform& p) { p.key(key::mouse_left); }},
        {"the right button", [](ScriptedPlatform& p) { p.key(key::mouse_right); }},
        {"the middle button", [](ScriptedPlatform& p) { p.event({InputEvent::Kind::mouse_middle, 0}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPlatform p;
        p.key(key::mouse_up).key(key::mouse_down);
        c.ender(p);
        p.key('z');
        Screen s(p);
        message_bar(s, "Printer not ready");
        EXPECT_EQ(s.get_key(), 'z'); // the key after the one that ended it is still to come
        EXPECT_TRUE(p.script_done());
    }
}

TEST(MessageBar, LongTextShowsItsFirst80FromColumnOne)
{
    ScriptedPlatform p;
    p.key('k');
    Screen s(p);
    const std::string text = std::string(80, 'a') + "bbbb";
    message_bar(s, text);
    EXPECT_EQ(p.presented_row(19), std::string(80, 'a'));
}

TEST(Pause, EndsAfterItsTimeOnTheTickClock)
{
    ScriptedPlatform p;
    Screen s(p);
    pause(s, 1000);
    // 1000 ms need 19 ticks at 18.2 a second: more than 18 and no more than 20.
    EXPECT_GE(p.ticks(), 19u);
    EXPECT_LE(p.ticks(), 20u);
}

TEST(Pause, KeyOrButtonEndsItAndTypeAheadIsEmptied)
{
    {
        ScriptedPlatform p;
        p.key('a').key('b');
        Screen s(p);
        pause(s, 0); // no limit: only the key ends it
        EXPECT_TRUE(p.script_done()); // the other key was discarded
        EXPECT_EQ(p.ticks(), 0u);
    }
    {
        ScriptedPlatform p;
        p.key(key::mouse_up); // movement does not end a pause
        p.key(key::mouse_left);
        Screen s(p);
        pause(s, -5);
        EXPECT_TRUE(p.script_done());
    }
    {
        ScriptedPlatform p;
        p.event({InputEvent::Kind::mouse_middle, 0}); // the middle button as any other
        Screen s(p);
        pause(s, 10000);
        EXPECT_TRUE(p.script_done());
        EXPECT_LT(p.ticks(), 5u);
    }
    {
        ScriptedPlatform p;
        p.hold_buttons(5); // a held button ends it, and it waits for the release
        Screen s(p);
        pause(s, 10000);
        EXPECT_EQ(p.mouse_buttons().any(), false);
        EXPECT_LT(p.ticks(), 5u);
    }
}

TEST(Colours, SetColoursBlinkAndBackgroundRange)
{
    ScriptedPlatform p;
    Screen s(p);
    set_colours(s, 14, 1);
    EXPECT_EQ(s.console_attribute(), 0x1E);
    set_colours(s, 16 + 4, 9);
    EXPECT_EQ(s.console_attribute(), 0x80 | 0x10 | 0x04);
}

TEST(TextHelpers, Table)
{
    EXPECT_EQ(centre_text("abcde", 3, '.'), "bcd");
    EXPECT_EQ(centre_text("ab", 5, '.'), ".ab..");
    EXPECT_EQ(right_justify("ab", 4, '.'), "..ab");
    EXPECT_EQ(right_justify("abcdef", 3, '.'), "abc");
    EXPECT_EQ(pad_right("abcdef", 3, '.'), "abc");
    EXPECT_EQ(pad_right("ab", 4, '.'), "ab..");
    EXPECT_EQ(pad_right("ab", 0, '.'), "");
    EXPECT_EQ(upper_case("aZz{\x82"), "AZZ{\x82");
    EXPECT_EQ(first_capital_position("1. aMap"), 5);
    EXPECT_EQ(first_capital_position(std::string(255, 'a')), 0);
    EXPECT_EQ(first_capital("1. Method"), 'M');
    EXPECT_EQ(first_capital("none"), '\0');
    EXPECT_EQ(int_to_text(-5), "-5");
    EXPECT_EQ(int_to_text(0), "0");
}

TEST(TextHelpers, FileNamePart)
{
    // A DOS path, as a book's program lines give it: cut to eight characters.
    const struct {
        const char* path;
        const char* name;
    } dos[] = {
        {"C:\\BOOKS\\GUIDE.EXE", "GUIDE"}, {"A:NAME.TXT", "NAME"}, {"/usr/local/bin/octavo-guide", "octavo-g"},
        {"guide", "guide"}, {"dir.d/file", "file"}, {"", ""}, {"./my.book.exe", "my.book"}, {"licences2", "licences"},
    };
    for (const auto& c : dos)
        EXPECT_EQ(file_name_part(c.path), c.name) << c.path;
    // A Linux path, as argument 0 gives it: whole, and only "/" ends a directory.
    const struct {
        const char* path;
        const char* whole;
    } linux_paths[] = {
        {"/usr/local/bin/octavo-guide", "octavo-guide"}, {"guide", "guide"}, {"dir.d/file", "file"}, {"", ""},
        {"./my.book.exe", "my.book"}, {"licences2", "licences2"}, {"./.hidden", ".hidden"},
        {".hidden.exe", ".hidden"}, {"./my:book", "my:book"}, {"back\\slash.exe", "back\\slash"},
    };
    for (const auto& c : linux_paths)
        EXPECT_EQ(whole_name_part(c.path), c.whole) << c.path;
}

TEST(TextHelpers, NumberConversion)
{
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"42", 42}, {"  42", 42}, {"+7", 7}, {"-5", -5}, {"$2A", 42}, {"$ff", 255},
        {"42 ", std::nullopt}, {"4x", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
        {"-", std::nullopt}, {"$", std::nullopt}, {"2147483647", 2147483647},
        {"2147483648", std::nullopt}, {"-2147483648", INT32_MIN}, {"$FFFFFFFF", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (auto [text, value] : cases)
        EXPECT_EQ(parse_number(text), value) << '"' << text << '"';
}

TEST(ErrorTexts, MessagesAndTheSixtyCharacterCut)
{
    EXPECT_EQ(abnormal_exit_message(2), "Abnormal exit: - Error: 2 - File not found");
    EXPECT_EQ(abnormal_exit_message(255), "Abnormal exit: - BREAK Key pressed.");
    for (int code = 0; code <= 255; ++code) // the message bar holds 60
        EXPECT_LE(abnormal_exit_message(code).size(), 60u) << code;
    const std::string m207 = abnormal_exit_message(207);
    EXPECT_EQ(m207.size(), 60u);
    EXPECT_EQ(m207.substr(m207.size() - 7), "operati");
    for (int unknown : {14, 19, 99, 107, 149, 159, 163, 199, 215, 254})
        EXPECT_EQ(error_text(unknown), "Unknown Error Condition") << unknown;
    EXPECT_EQ(error_text(15), "Invalid Drive Specificiation");
    EXPECT_EQ(error_text(160), "Device write fault");
    EXPECT_EQ(error_text(0), "OK");
}

TEST(ErrorTexts, ErrnoMapping)
{
    const std::pair<int, int> cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
                                         {EPERM, 5}, {EISDIR, 5}, {EBADF, 6}, {ENOMEM, 8}, {EROFS, 150},
                                         {ENOSPC, 101}, {EIO, 162}};
    for (auto [err, code] : cases) {
        EXPECT_EQ(error_code_from_errno(err, error_code::disk_read), code) << err;
        EXPECT_EQ(unlisted_errno_reason(err), "") << err;
    }
    // Any other is the operation that failed, in the system's own words.
    EXPECT_EQ(error_code_from_errno(ELOOP), error_code::disk_write);
    EXPECT_EQ(error_code_from_errno(ELOOP, error_code::disk_read), error_code::disk_read);
    EXPECT_EQ(unlisted_errno_reason(ELOOP), std::strerror(ELOOP));
}

TEST(ExitChain, NewestFirstAndEachOnce)
{
    ExitChain chain;
    std::vector<int> order;
    chain.install([&](ExitState&) { order.push_back(1); });
    chain.install([&](ExitState&) { order.push_back(2); });
    chain.install([&](ExitState& s) {
        order.push_back(3);
        s.exit_code = 7;
    });
    ExitState state;
    chain.run(state);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(state.exit_code, 7);
    chain.run(state);
    EXPECT_EQ(order.size(), 3u);
}

TEST(Heap, FirstFitReleaseTopAndOverflow)
{
    std::vector<uint8_t> memory(100000);
    Heap heap(memory);
    EXPECT_EQ(heap.largest_free_block(), 100000u);
    HeapBlock a(heap, 1000);
    HeapBlock b(heap, 30000);
    HeapBlock c(heap, 500);
    EXPECT_EQ(heap.top(), c.data() + 512);
    b.reset();
    EXPECT_EQ(heap.largest_free_block(), 100000u - 1008u - 30000u - 512u); // the tail beats the hole
    HeapBlock d(heap, 20000); // goes into the hole
    EXPECT_EQ(d.data(), a.data() + 1008);
    EXPECT_EQ(heap.top(), c.data() + 512);
    try {
        HeapBlock too_big(heap, 90000);
        FAIL();
    } catch (const RunTimeError& e) {
        EXPECT_EQ(e.code, 203);
    }
    a.reset();
    c.reset();
    d.reset();
    EXPECT_EQ(heap.top(), heap.start());
    EXPECT_EQ(heap.blocks_in_use(), 0u);
}

static bool all_zero(std::span<const uint8_t> bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Every block comes zero-filled: over memory of unknown contents, and over a fresh region
// where only what a block once covered is zeroed again, so untouched pages stay out of memory.
TEST(Heap, BlocksAreZeroWhateverTheMemoryHeldBefore)
{
    std::vector<uint8_t> scribbled(8192, 0xA5);
    Heap unknown(scribbled);
    HeapBlock first(unknown, 3000);
    EXPECT_TRUE(all_zero(first.bytes()));
    std::fill(scribbled.begin(), scribbled.end(), 0x5A); // behind the heap's back, blocks and free space alike
    HeapBlock second(unknown, 4000);
    EXPECT_TRUE(all_zero(second.bytes()));

    constexpr size_t size = 256 * 1024;
    MappedRegion region(size);
    Heap fresh(region.bytes(), Heap::Contents::zeroed);
    HeapBlock wide(fresh, 64 * 1024);
    EXPECT_EQ(resident_bytes(wide.data(), wide.size()), 0u); // handing it out wrote nothing
    std::fill_n(wide.data(), wide.size(), 0xFF);
    wide.reset();

    struct Case {
        size_t bytes;
        const char* what;
    };
    const Case cases[] = {
        {100, "inside the written part"},
        {64 * 1024, "exactly the written part"},
        {100 * 1024, "the written part and fresh memory past it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeapBlock again(fresh, c.bytes);
        ASSERT_EQ(again.data(), fresh.start());
        EXPECT_TRUE(all_zero(again.bytes()));
        std::fill_n(again.data(), again.size(), 0xEE); // dirties it for the next case
    }
    HeapBlock beyond(fresh, 64 * 1024);
    HeapBlock far(fresh, 32 * 1024);
    EXPECT_EQ(far.data(), fresh.start() + 64 * 1024);
    EXPECT_TRUE(all_zero(beyond.bytes()));
    EXPECT_TRUE(all_zero(far.bytes()));
}

// The first hole that holds a block takes it, even where a later one fits better; a block
// that fills a hole or the whole heap exactly fits, one granule more does not.
TEST(Heap, FirstFitAndExactFillAtTheEdges)
{
    constexpr size_t size = 4096;
    std::vector<uint8_t> memory(size);
    Heap heap(memory);
    const auto overflows = [&](size_t bytes) {
        try {
            HeapBlock block(heap, bytes);
            return false;
        } catch (const RunTimeError& e) {
            return e.code == 203;
        }
    };
    {
        HeapBlock all(heap, size);
        EXPECT_EQ(all.data(), heap.start());
        EXPECT_EQ(heap.largest_free_block(), 0u);
        EXPECT_TRUE(overflows(1));
    }
    EXPECT_TRUE(overflows(size + 1));
    {
        HeapBlock nearly(heap, size - 15); // rounds up to the whole heap
        EXPECT_EQ(heap.top(), heap.start() + size);
    }

    // Blocks at 0, 256, 768, 1024, 2048: holes of 512 at 256 and of 1024 at 1024.
    HeapBlock a(heap, 256), hole1(heap, 512), b(heap, 256), hole2(heap, 1024), tail(heap, 2048);
    EXPECT_EQ(heap.largest_free_block(), 0u);
    hole1.reset();
    hole2.reset();
    struct Case {
        size_t bytes;
        size_t offset; // where it must land
    };
    const Case cases[] = {
        {512, 256},   // fills the first hole exactly
        {497, 256},   // rounds up to exactly the first hole
        {513, 1024},  // a granule past the first hole: the second
        {100, 256},   // the first hole, though the second is free too
        {1024, 1024}, // fills the second hole exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        HeapBlock block(heap, c.bytes);
        EXPECT_EQ(block.data(), heap.start() + c.offset);
    }
    EXPECT_TRUE(overflows(1025));
    HeapBlock first(heap, 512), second(heap, 1024);
    EXPECT_EQ(heap.largest_free_block(), 0u);
    EXPECT_TRUE(overflows(1));
}
