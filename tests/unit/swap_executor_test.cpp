// The swapping executor headless: the heap written out and back through a real swap file
// or the in-process expanded memory, its memory given back during the run, the preparation
// rules, and every failure on the way out and back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "launcher/launcher.h"
#include "launcher/swap_executor.h"
#include "platform/memory.h"
#include "support/reader_fixture.h"

using namespace octavo;
using namespace octavo::testing;
namespace fs = std::filesystem;

namespace {

// The end a failed swap in would make, caught instead of ending the test program.
struct EndedNow {
    // The exit code handed to end_now, kept so that a test can tell the endings 255, 254 and 253
    // apart once the throw has left swap_exec.
    int code;
};

// The machine, with a chosen free space and failures put in where a test asks.
class TestSystem : public SwapSystem {
public:
    // The default never stands in the way of a swap file; nullopt plays a file system that gives
    // no answer.
    std::optional<uint64_t> space = UINT64_MAX;
    int fail_write_at = -1; // the n-th write (from 0) fails
    bool fail_give_back = false;
    bool fail_take_back = false;
    // Chunk sizes in the order of the calls. The length of writes is also the index of the next
    // write, which fail_write_at is compared with.
    std::vector<size_t> writes, reads;

    std::optional<uint64_t> free_space(const std::string&) override { return space; }
    bool write(SwapFile& file, std::span<const uint8_t> chunk) override
    {
        // With fail_write_at 2 the first two writes pass and the third fails. A refused write is
        // not recorded, so the count stays put and a retry would fail as well; the default -1
        // matches no count.
        if (static_cast<int>(writes.size()) == fail_write_at)
            return false;
        writes.push_back(chunk.size());
        return SwapSystem::write(file, chunk);
    }
    bool read(SwapFile& file, std::span<uint8_t> chunk) override
    {
        // Recorded before the real read, so a read that then fails is in the list too.
        reads.push_back(chunk.size());
        return SwapSystem::read(file, chunk);
    }
    bool give_back_memory(uint8_t* address, size_t size) override
    {
        // With the flag set the real call is skipped altogether, so the heap's pages stay in
        // memory and can still be compared after the failure.
        return !fail_give_back && SwapSystem::give_back_memory(address, size);
    }
    bool take_back_memory(uint8_t* address, size_t size) override
    {
        // A refusal leaves the region given back, so a test that sets this flag must take the
        // region back itself before the heap is touched again.
        return !fail_take_back && SwapSystem::take_back_memory(address, size);
    }
    // Throwing keeps the noreturn promise: control never comes back to the caller but unwinds to
    // the test's catch.
    [[noreturn]] void end_now(int exit_code) override { throw EndedNow{exit_code}; }
};

pack::BookSource small_book()
{
    pack::BookSource b;
    b.chapters.push_back(chapter("Only", {"text"}));
    return b;
}

// A reader whose heap holds `used` bytes of a pattern no two chunks share.
struct SwapRun {
    // Declared before the blocks and so destroyed after them: they are taken from this run's heap.
    HeadlessRun run{small_book()};
    TestSystem system;
    std::vector<HeapBlock> blocks;

    explicit SwapRun(size_t used)
    {
        // Must be in place before the first prepare, which already asks for the free space.
        run.r().swap_executor.system = &system;
        blocks.emplace_back(run.r().heap, used);
        // i * 7 alone repeats every 256 bytes, which would make all chunks of 32768 alike. Adding
        // the chunk number tells them apart: byte 0 is 0, byte 32768 is 1, so chunks brought back
        // in the wrong order show up.
        for (size_t i = 0; i < used; ++i)
            blocks[0].data()[i] = static_cast<uint8_t>(i * 7 + i / 32768);
    }
    Reader& r() { return run.r(); }
    SwapExecutor& x() { return run.r().swap_executor; }
    std::string name() { return run.dir.file(".~kvtemp.001"); }
    // A copy and not a view, since the heap's own pages are gone while the child runs.
    std::vector<uint8_t> heap_bytes()
    {
        return {r().heap.start(), r().heap.top()};
    }
    bool prepare() { return swap_prepare(r().swap_executor, r().heap, r().heap.top(), name()); }
    int exec() { return swap_exec(r().swap_executor, r().heap, r().platform, "/bin/sh", {"-c", "true"}); }
    // Call it before prepare, which decides between pages and the swap file.
    void switch_on_ems(size_t pages) { x().expanded_memory.emplace(pages); }
};

// True when none of the heap's pages are in memory: they were given back.
bool given_back(Heap& heap) { return resident_bytes(heap.start(), heap.size()) == 0; }

} // namespace

TEST(SwapExecutor, DiskRoundTripGivesTheMemoryBackDuringTheRun)
{
    // 100000 bytes make three full chunks of 32768 and a last one of 1696, so the short tail is
    // covered too.
    SwapRun s(100000);
    const std::vector<uint8_t> before = s.heap_bytes();
    // Shows that the measure sees the heap while it is in memory; without this a count of zero
    // during the run would prove nothing.
    EXPECT_GE(resident_bytes(s.r().heap.start(), s.r().heap.size()), before.size());
    ASSERT_TRUE(s.prepare());
    EXPECT_TRUE(s.x().disk_active);
    EXPECT_EQ(s.x().swap_size, static_cast<int64_t>(before.size()));
    // The expectations in the child action count only if it is called, so the flag is checked
    // after the run.
    bool checked = false;
    s.run.platform.child_action = [&](const ScriptedPlatform::ChildRun& child) {
        EXPECT_EQ(child.program, "/bin/sh");
        struct stat st {};
        // lstat does not follow links, so a symbolic link under the swap name would fail the
        // regular file check.
        EXPECT_EQ(lstat(s.name().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Compared with the copy made earlier, because the heap itself is not in memory at this
        // point.
        EXPECT_EQ(read_file(s.name()), before);
        EXPECT_TRUE(given_back(s.r().heap));
        checked = true;
        return 0;
    };
    EXPECT_EQ(s.exec(), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(s.heap_bytes(), before);
    EXPECT_EQ(s.system.writes, (std::vector<size_t>{32768, 32768, 32768, 100000 - 3 * 32768}));
    EXPECT_EQ(s.system.reads, s.system.writes);
    // The run itself leaves the file in place; removing it is the work of swap_release.
    EXPECT_TRUE(fs::exists(s.name()));
    swap_release(s.r().swap_executor);
    EXPECT_FALSE(fs::exists(s.name()));
    EXPECT_FALSE(s.x().disk_active);
    // The heap is usable as before.
    HeapBlock more(s.r().heap, 1000);
    // Writing the last byte shows that the memory beyond the old top is really there, not merely
    // counted as free.
    more.data()[999] = 1;
}

TEST(SwapExecutor, ExpandedMemoryRoundTripUsesPagesAndNoFile)
{
    // Three full pages and 100 bytes over, so a fourth page is needed for the tail.
    SwapRun s(3 * 16384 + 100);
    s.switch_on_ems(64);
    const std::vector<uint8_t> before = s.heap_bytes();
    ASSERT_TRUE(s.prepare());
    EXPECT_TRUE(s.x().ems_active);
    EXPECT_FALSE(s.x().disk_active);
    ExpandedMemory& ems = *s.x().expanded_memory;
    EXPECT_EQ(ems.pages_of(s.x().ems_handle), 4u);
    s.run.platform.child_action = [&](const ScriptedPlatform::ChildRun&) {
        EXPECT_FALSE(fs::exists(s.name()));
        EXPECT_TRUE(given_back(s.r().heap));
        // The pages hold the image: map the last one and look.
        EXPECT_TRUE(ems.map(s.x().ems_handle, 3, 1));
        // Logical page 3 was mapped at physical page 1, which lies one page size into the frame.
        const uint8_t* page = ems.page_frame() + ExpandedMemory::page_size;
        // Only the 100 bytes of the tail are compared; the rest of the page is not part of the
        // image.
        EXPECT_TRUE(std::equal(before.begin() + 3 * 16384, before.end(), page));
        return 0;
    };
    EXPECT_EQ(s.exec(), 0);
    EXPECT_EQ(s.heap_bytes(), before);
    swap_release(s.r().swap_executor);
    EXPECT_FALSE(s.x().ems_active);
    // All 64 are free again, so the four pages of the image went back with the release.
    EXPECT_EQ(ems.free_pages(), 64u);
}

TEST(SwapExecutor, ThroughTheLauncherTheFileLivesOnlyDuringTheRun)
{
    // Neither prepare nor release is called here: run_program has to do both through the swap
    // hooks.
    SwapRun s(70000);
    const std::vector<uint8_t> before = s.heap_bytes();
    bool existed = false;
    s.run.platform.child_action = [&](const ScriptedPlatform::ChildRun&) {
        existed = fs::exists(s.name());
        return 0;
    };
    s.run.platform.answer('y');
    run_program(s.r().screen, s.r().heap, s.r().swap_hooks, "echo hi");
    EXPECT_TRUE(existed);
    EXPECT_FALSE(fs::exists(s.name()));
    EXPECT_EQ(s.heap_bytes(), before);
    EXPECT_FALSE(s.x().disk_active);
}

TEST(SwapExecutor, FailuresBeforeTheMemoryIsGivenAwayRunNothing)
{
    struct Case {
        const char* what;
        int fail_write_at;
        bool fail_give_back;
        bool ems;
    };
    // All of these strike while the heap is still in memory, so the run can be given up with an
    // ordinary return code.
    const Case cases[] = {
        {"first write", 0, false, false},
        {"third write", 2, false, false},
        {"memory kept", -1, true, false},
        {"memory kept, expanded memory", -1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 80000 bytes are two chunks of 32768 and one of 14464, so the third write is the last
        // one. In expanded memory they take five pages, which the eight switched on can hold.
        SwapRun s(80000);
        if (c.ems)
            s.switch_on_ems(8);
        s.system.fail_write_at = c.fail_write_at;
        s.system.fail_give_back = c.fail_give_back;
        const std::vector<uint8_t> before = s.heap_bytes();
        // Preparing still succeeds: the failures put in are met only by swap_exec.
        ASSERT_TRUE(s.prepare());
        // A return value of 1 and not EndedNow, as the program can go on with its heap untouched.
        EXPECT_EQ(s.exec(), 1);
        EXPECT_TRUE(s.run.platform.children_run().empty());
        EXPECT_EQ(s.heap_bytes(), before);
        swap_release(s.r().swap_executor);
        EXPECT_FALSE(fs::exists(s.name()));
    }
}

TEST(SwapExecutor, ExpandedMemoryPageThatCannotBeMappedFailsTheSwapOut)
{
    SwapRun s(40000);
    s.switch_on_ems(8);
    // The image needs three pages and eight are free, so the executor holds a handle that the next
    // step can pull away.
    ASSERT_TRUE(s.prepare());
    // Another holder freed the pages: the first map fails, nothing was given away.
    s.x().expanded_memory->release(s.x().ems_handle);
    EXPECT_EQ(s.exec(), 1);
    EXPECT_TRUE(s.run.platform.children_run().empty());
}

TEST(SwapExecutor, ImageThatCannotComeBackEndsAtOnce)
{
    // The code is both the expected ending and the choice of what the child action breaks.
    struct Case {
        const char* what;
        bool ems;
        int code;
    };
    const Case cases[] = {
        {"memory cannot be taken back", false, 255},
        {"swap file cut short", false, 254},
        {"expanded memory pages gone", true, 253},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwapRun s(50000);
        if (c.ems)
            s.switch_on_ems(8);
        ASSERT_TRUE(s.prepare());
        // The damage is done inside the child action, when the swap out has already succeeded, so
        // only the way back meets it. Cutting the file to 40000 leaves the first chunk of 32768
        // whole and only 7232 of the 17232 bytes the second one needs.
        s.run.platform.child_action = [&](const ScriptedPlatform::ChildRun&) {
            EXPECT_EQ(fs::exists(s.name()), !c.ems);
            if (c.code == 255)
                s.system.fail_take_back = true;
            else if (c.code == 254)
                fs::resize_file(s.name(), 40000);
            else
                s.x().expanded_memory->release(s.x().ems_handle);
            return 0;
        };
        // Stays 0 if swap_exec returns normally, which then fails the comparison with the expected
        // code.
        int ended = 0;
        try {
            s.exec();
        } catch (const EndedNow& e) {
            ended = e.code;
        }
        EXPECT_EQ(ended, c.code);
        EXPECT_FALSE(fs::exists(s.name())); // gone before the end, which cleans up nothing
        if (c.code == 255) { // give the heap its memory back so that the test can end
            ASSERT_TRUE(take_back_region(s.r().heap.start(), s.r().heap.size()));
        }
        // Called here with the swap file already gone and, in the last case, with the pages
        // already released.
        swap_release(s.r().swap_executor);
    }
}

TEST(SwapExecutor, PrepareRules)
{
    {
        SwapRun s(1000);
        ASSERT_TRUE(s.prepare());
        EXPECT_FALSE(s.prepare()); // a second one, without release
        EXPECT_FALSE(swap_prepare(s.r().swap_executor, s.r().heap, s.r().heap.top(), s.run.dir.file(".~kvtemp.002")));
        // A refused prepare must not leave a file under the new name either.
        EXPECT_FALSE(fs::exists(s.run.dir.file(".~kvtemp.002")));
        swap_release(s.r().swap_executor);
        // The same name works again only because the release removed the file: an existing one is
        // refused.
        EXPECT_TRUE(s.prepare());
        swap_release(s.r().swap_executor);
    }
    {
        SwapRun s(1000);
        EXPECT_FALSE(swap_prepare(s.r().swap_executor, s.r().heap, s.r().heap.start(), s.name())); // nothing to swap
        EXPECT_FALSE(swap_prepare(s.r().swap_executor, s.r().heap, s.r().heap.top(), ""));         // no name, no EMS
        EXPECT_FALSE(fs::exists(s.name()));
    }
    for (const uint64_t extra : {uint64_t{0}, uint64_t{1}}) {
        SwapRun s(1000);
        const auto size = static_cast<uint64_t>(s.r().heap.top() - s.r().heap.start());
        // The space must be larger than the image, not just equal to it: size is refused and size
        // + 1 is enough. The size is measured from the heap, so rounding in the allocation does
        // not matter.
        s.system.space = size + extra;
        EXPECT_EQ(s.prepare(), extra == 1) << extra;
        EXPECT_EQ(fs::exists(s.name()), extra == 1);
        // Also reached after the refused prepare, when there is nothing to release.
        swap_release(s.r().swap_executor);
    }
    {
        SwapRun s(1000);
        s.system.space = std::nullopt; // the file system cannot be measured
        EXPECT_FALSE(s.prepare());
    }
    {
        // The machine's own measure of a directory that is not there.
        SwapRun s(1000);
        s.r().swap_executor.system = &machine_swap_system();
        EXPECT_FALSE(swap_prepare(s.r().swap_executor, s.r().heap, s.r().heap.top(), s.run.dir.file("missing/.~kvtemp.001")));
        // The same system accepts a directory that exists, so the refusal above comes from the
        // path.
        EXPECT_TRUE(swap_prepare(s.r().swap_executor, s.r().heap, s.r().heap.top(), s.name()));
        swap_release(s.r().swap_executor);
    }
}

TEST(SwapExecutor, ExpandedMemoryPagesAreRoundedUp)
{
    struct Case {
        size_t size;
        size_t pages;
    };
    // One byte over a full page costs another page: 16384 takes one, 16385 takes two. Even 16
    // bytes take a whole page.
    for (const Case c : {Case{16384, 1}, Case{16385, 2}, Case{2 * 16384, 2}, Case{2 * 16384 + 1, 3}, Case{16, 1}}) {
        SwapRun s(1000);
        s.switch_on_ems(16);
        // The end of the image is passed by hand, so its size does not depend on the 1000 bytes in
        // use.
        ASSERT_TRUE(swap_prepare(s.r().swap_executor, s.r().heap, s.r().heap.start() + c.size, s.name())) << c.size;
        EXPECT_EQ(s.x().expanded_memory->pages_of(s.x().ems_handle), c.pages) << c.size;
        EXPECT_FALSE(fs::exists(s.name()));
        swap_release(s.r().swap_executor);
    }
    {
        // Too few pages free: the swap file instead.
        SwapRun s(1000);
        s.switch_on_ems(2);
        // Three pages are needed and two exist; prepare must still succeed by falling back to the
        // file.
        ASSERT_TRUE(swap_prepare(s.r().swap_executor, s.r().heap, s.r().heap.start() + 3 * 16384, s.name()));
        EXPECT_FALSE(s.x().ems_active);
        EXPECT_TRUE(s.x().disk_active);
        swap_release(s.r().swap_executor);
    }
}

TEST(SwapExecutor, SwapFileIsNeverAnExistingFileOrLink)
{
    SwapRun s(1000);
    const std::string target = s.run.dir.file("precious");
    write_file(target, {1, 2, 3});
    // Opening the swap name in the plain way would follow this link and overwrite the target.
    fs::create_symlink(target, s.name());
    EXPECT_FALSE(s.prepare());
    EXPECT_EQ(read_file(target), (std::vector<uint8_t>{1, 2, 3}));
    // The link has to go first, or the next write would land in its target instead of making a
    // file here.
    fs::remove(s.name());
    write_file(s.name(), {9});
    EXPECT_FALSE(s.prepare());
    EXPECT_EQ(read_file(s.name()), std::vector<uint8_t>{9});
}

TEST(SwapExecutor, ExitHookRemovesWhatARunLeftPrepared)
{
    // 1000 bytes need one page, so with four switched on the second round uses no file.
    for (const bool ems : {false, true}) {
        SwapRun s(1000);
        if (ems)
            s.switch_on_ems(4);
        s.run.platform.key('x');
        const int code = s.run.run([&](Reader& r) {
            ASSERT_TRUE(swap_prepare(r.swap_executor, r.heap, r.heap.top(), s.name()));
            // Leaves the body without a call of swap_release, so only the exit path can remove the
            // file or free the page.
            raise_run_time_error(error_code::disk_read);
        });
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(fs::exists(s.name()));
        EXPECT_FALSE(s.x().disk_active);
        EXPECT_FALSE(s.x().ems_active);
        if (ems) {
            EXPECT_EQ(s.x().expanded_memory->free_pages(), 4u);
        }
    }
}

TEST(SwapExecutor, TerminationDuringTheRunLeavesNoSwapFile)
{
    SwapRun s(60000);
    bool existed = false;
    s.run.platform.child_action = [&](const ScriptedPlatform::ChildRun&) {
        existed = fs::exists(s.name());
        // Queued while the child is running, so it can be acted on only once the heap is back.
        s.run.platform.event({InputEvent::Kind::terminate, 15});
        // 128 + 15, the way a shell reports a child ended by signal 15.
        return 143;
    };
    s.run.platform.answer('y');
    const int code = s.run.run([](Reader& r) {
        run_program(r.screen, r.heap, r.swap_hooks, "sleep 100");
        // One more read of the input, so that the queued termination is met here at the latest.
        r.screen.get_key();
    });
    EXPECT_TRUE(existed);
    EXPECT_EQ(code, 128 + 15);
    EXPECT_FALSE(fs::exists(s.name()));
    EXPECT_GE(s.run.platform.restore_video_count(), 1);
}

TEST(ExpandedMemory, PagesMapSaveAndRestore)
{
    ExpandedMemory ems(5);
    EXPECT_FALSE(ems.allocate(6));
    EXPECT_FALSE(ems.allocate(0));
    // 3 + 2 uses up all five pages, hence no free page below.
    const auto a = ems.allocate(3);
    const auto b = ems.allocate(2);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(ems.free_pages(), 0u);
    // Fetched once and used throughout: mapping changes what the frame shows, not where it lies.
    uint8_t* frame = ems.page_frame();
    // Write through physical page 0 into two logical pages of a.
    ASSERT_TRUE(ems.map(*a, 0, 0));
    frame[0] = 'A';
    ASSERT_TRUE(ems.map(*a, 2, 0));
    frame[0] = 'C';
    ASSERT_TRUE(ems.map(*b, 1, 1));
    frame[ExpandedMemory::page_size] = 'b';
    // Saves physical page 0 showing page 2 of a, and physical page 1 showing page 1 of b.
    ASSERT_TRUE(ems.save_page_map(*a));
    EXPECT_FALSE(ems.save_page_map(*a)); // one saved map per handle
    ASSERT_TRUE(ems.map(*a, 0, 0));
    EXPECT_EQ(frame[0], 'A');
    ASSERT_TRUE(ems.map(*a, 1, 1));
    // Page 1 of a was never written, so it reads as zero.
    EXPECT_EQ(frame[ExpandedMemory::page_size], 0);
    ASSERT_TRUE(ems.restore_page_map(*a));
    EXPECT_EQ(frame[0], 'C');
    // The map saved under a's handle covers the whole frame, so b's page comes back as well.
    EXPECT_EQ(frame[ExpandedMemory::page_size], 'b');
    EXPECT_FALSE(ems.map(*a, 3, 0)); // beyond the allocation
    EXPECT_FALSE(ems.map(*a, 0, 4)); // beyond the frame
    EXPECT_TRUE(ems.release(*a));
    EXPECT_FALSE(ems.release(*a));
    EXPECT_FALSE(ems.map(*a, 0, 0));
    // Only a's three pages are free; b still holds its two.
    EXPECT_EQ(ems.free_pages(), 3u);
    EXPECT_EQ(ExpandedMemory::pages_for(16384), 1u);
    EXPECT_EQ(ExpandedMemory::pages_for(16385), 2u);
}
