// Printer output: the printable form of lines, the status classes, and the bytes sent to LPT1.
#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/printer_device.h"
#include "platform/wait_end.h"
#include "format/plain_text.h"
#include "printing/print_to_disk.h"
#include "printing/printer.h"
#include "support/printing_fixture.h"

using namespace octavo;
using namespace octavo::testing;

namespace {

// LPT1 through the real device mapping, named by the environment variable.
void use_lpt1(HeadlessRun& run, const std::string& setting)
{
    // The setting takes two shapes in these tests: a path, or a shell command after a leading |.
    // Both fields are set before open_printer, which chooses the device from them.
    run.platform.real_printer = true;
    run.platform.environment_variables["LPT1"] = setting;
    // The book's file goes along so that a setting which leads to the book can be recognised;
    // TheBookItselfIsNotReady relies on it.
    open_printer(run.r().printer, run.r().platform, run.r().book.file);
}

// A printer device's job: PC bytes, CR LF, a form feed at the page end.
std::string expected_job(const std::vector<std::string>& lines)
{
    // For the lines a and b this gives "a\r\nb\r\n\f\r\n", and for no lines just "\f\r\n".
    std::string out;
    for (const std::string& l : lines)
        out += plain_line(l) + "\r\n";
    return out + "\f\r\n";
}

// A spooler's job: Linux text, and no pages.
std::string expected_text_job(const std::vector<std::string>& lines)
{
    // Adds line ends but converts no characters itself, so it suits plain ASCII lines.
    // EachRouteGetsTheBytesItIsReadIn spells out its UTF-8 text instead. No lines give an empty
    // string.
    std::string out;
    for (const std::string& l : lines)
        out += plain_line(l) + "\n";
    return out;
}

} // namespace

TEST(PrinterStatus, ClassesInTheirOrder)
{
    struct Case {
        uint8_t status;
        int result;
    };
    // Four bits count: 0x80 not busy, 0x20 out of paper, 0x10 selected, 0x08 I/O error. They are
    // tested in the order paper, selected, busy, error. So 0x18, selected with an error but
    // without 0x80, is busy, and 0xFF, with every bit set, is out of paper.
    const Case cases[] = {
        {0x90, printer_status::ready},
        {0xD7, printer_status::ready},        // acknowledge and bits 0..2 do not count
        {0xB0, printer_status::out_of_paper},
        {0x28, printer_status::out_of_paper}, // paper is tested before everything else
        {0x80, printer_status::not_selected},
        {0x00, printer_status::not_selected}, // off line before busy
        {0x10, printer_status::busy},
        {0x18, printer_status::busy},         // busy before the I/O error
        {0x98, printer_status::io_error},
        {0xFF, printer_status::out_of_paper},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify_printer_status(c.status), c.result) << int(c.status);
    // 0xB8 is 0x80 + 0x20 + 0x10 + 0x08, the bits that count, so masking off the rest must not
    // change the class of any byte. The counter is an int because a uint8_t would wrap to 0 and
    // never reach 256.
    for (int s = 0; s < 256; ++s)
        EXPECT_EQ(classify_printer_status(static_cast<uint8_t>(s)),
                  classify_printer_status(static_cast<uint8_t>(s & 0xB8)))
            << s;
}

TEST(PrinterStatus, ParallelPortRegisterToBiosByte)
{
    struct Case {
        uint8_t port;
        int result;
    };
    // Error and acknowledge read active low at the port.
    const Case cases[] = {
        {0xD8, printer_status::ready},        // not busy, acknowledge idle, selected, no fault
        {0xF8, printer_status::out_of_paper},
        {0xC0, printer_status::not_selected}, // off line raises the fault line too
        {0x58, printer_status::busy},
        {0xD0, printer_status::io_error},
    };
    // Classifies through the BIOS byte, so the table checks both functions together. 0xD0 has the
    // error line low, which becomes a set error bit: 0x98, an I/O error. 0xC0 becomes 0x88, where
    // off line is found before the error.
    for (const Case& c : cases)
        EXPECT_EQ(classify_printer_status(bios_status_from_port(c.port)), c.result) << int(c.port);
    // The low three bits are dropped, leaving 0xD8; turning over acknowledge (0x40) and error
    // (0x08) then gives 0x90.
    EXPECT_EQ(bios_status_from_port(0xDF), 0x90);
}

TEST(PrintScreen, TenLinesToAFileThroughLpt1)
{
    HeadlessRun run(one_chapter_book());
    use_lpt1(run, run.dir.file("lpt1.out"));
    const auto lines = marked_lines(10);
    show_lines(run.r(), lines);

    // Rows count from 1 and both ends are included, so 1 to 10 is the whole list.
    print_screen(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen, 1, 10);
    EXPECT_EQ(text_of(read_file(run.dir.file("lpt1.out"))), expected_job(lines));
    EXPECT_EQ(text_of(read_file(run.dir.file("lpt1.out"))).substr(0, 19), "line 1 of ten\r\nline");

    // A second command appends its own page to the same device.
    print_screen(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen, 3, 4);
    // Rows 3 and 4 are lines[2] and lines[3]. The first job stays in front, and each job carries
    // its own page end.
    EXPECT_EQ(text_of(read_file(run.dir.file("lpt1.out"))),
              expected_job(lines) + expected_job({lines[2], lines[3]}));
}

TEST(PrintScreen, NoWindowAndOnlyTheChaptersLines)
{
    HeadlessRun run(one_chapter_book());
    const auto lines = marked_lines(3);
    show_lines(run.r(), lines);
    const VideoMemory before = run.screen().video();

    print_screen(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen, 2, 26); // rows past the end of a short chapter print nothing
    // Without use_lpt1 the scripted device collects the bytes in platform.printed. Of rows 2 to 26
    // only 2 and 3 exist, which are lines[1] and lines[2].
    EXPECT_EQ(text_of(run.platform.printed), expected_job({lines[1], lines[2]}));
    EXPECT_EQ(run.platform.printer_jobs_ended, 1);
    EXPECT_TRUE(run.screen().video() == before);
}

TEST(PrintAll, WholeChapterUnderThePrintingBar)
{
    HeadlessRun run(one_chapter_book());
    const auto lines = marked_lines(10);
    show_lines(run.r(), lines);
    const VideoMemory before = run.screen().video();

    print_all(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_EQ(text_of(run.platform.printed), expected_job(lines));
    EXPECT_EQ(run.platform.printer_jobs_ended, 1);

    // An ASSERT, since the next line dereferences the optional. It is empty if nothing was ever
    // sent to the printer.
    ASSERT_TRUE(run.platform.screen_at_first_print.has_value());
    // The bar is taken down before print_all returns, so it can be seen only in a copy of the
    // screen made when the first bytes were sent.
    const VideoMemory& shown = *run.platform.screen_at_first_print;
    EXPECT_EQ(row_of(shown, 20).substr(0, 26), "       Printing..         ");
    for (int col = 1; col <= 25; ++col)
        EXPECT_EQ(shown.at(col, 20).attr, attribute(14, 4)) << col;
    // The bar covers columns 1 to 25. Column 26 is the first cell beside it and must keep both its
    // character and its colours.
    EXPECT_EQ(shown.at(26, 20), before.at(26, 20));
    EXPECT_TRUE(run.screen().video() == before); // the bar is gone again
    EXPECT_EQ(run.screen().open_window_count(), 0);
}

TEST(PrintAll, EmptyChapterThroughLpt1IsOnlyThePageEnd)
{
    HeadlessRun run(one_chapter_book());
    use_lpt1(run, run.dir.file("lpt1.out"));
    show_lines(run.r(), {});
    print_all(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen);
    // The same as expected_job of no lines: an empty chapter is still a job and still ends its
    // page.
    EXPECT_EQ(text_of(read_file(run.dir.file("lpt1.out"))), "\f\r\n");
}

TEST(Printing, DisabledDoesNothingAtAll)
{
    HeadlessRun run(one_chapter_book());
    show_lines(run.r(), marked_lines(5), false);
    // 0x00 is the class not_selected, so a readiness test made before the check for disabled
    // printing would bring up the message and use the x.
    run.platform.printer_status_byte = 0x00; // not even the readiness message
    run.platform.key('x');
    const int presents = run.platform.present_count();

    print_screen(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen, 1, 5);
    print_all(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_TRUE(run.platform.printed.empty());
    EXPECT_EQ(run.platform.printer_jobs_ended, 0);
    EXPECT_EQ(run.platform.present_count(), presents);
    EXPECT_FALSE(run.platform.script_done());
}

TEST(Printing, NotReadyShowsTheMessageAndSendsNothing)
{
    // One status from each class other than ready: off line, out of paper, busy and I/O error.
    // They all lead to the same message.
    for (const uint8_t status : {0x80, 0xB0, 0x10, 0x98}) {
        HeadlessRun run(one_chapter_book());
        show_lines(run.r(), marked_lines(5));
        run.platform.printer_status_byte = status;
        // One key for the message of print_screen, one for that of print_all.
        run.platform.key('x').key('y');

        print_screen(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen, 1, 5);
        EXPECT_NE(run.platform.presented_row(19).find("Printer not ready"), std::string::npos);
        print_all(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen);
        EXPECT_TRUE(run.platform.script_done()) << "one key for each message";
        EXPECT_TRUE(run.platform.printed.empty());
        EXPECT_EQ(run.platform.printer_jobs_ended, 0);
    }
}

TEST(Printing, NoDeviceIsNotReady)
{
    HeadlessRun run(one_chapter_book());
    // The directory missing does not exist, so the file cannot be opened. That does not end the
    // run at opening; it shows up as a printer that is not ready when a command is given.
    use_lpt1(run, run.dir.file("missing/lpt1.out"));
    show_lines(run.r(), marked_lines(2));
    run.platform.key('x');
    print_all(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen);
    EXPECT_NE(run.platform.presented_row(19).find("Printer not ready"), std::string::npos);
    EXPECT_FALSE(path_exists(run.dir.file("missing")));
}

// An LPT1 file that is the book itself, by its name or another: printing would add to the
// book and damage it.
TEST(Printing, TheBookItselfIsNotReady)
{
    for (const char* name : {"BOOK", "link", "hard"}) {
        SCOPED_TRACE(name);
        HeadlessRun run(one_chapter_book());
        // Makes the names link and hard, so it has to come before use_lpt1 opens one of them as
        // the printer.
        const auto book = open_book_of_three_names(run);
        use_lpt1(run, run.dir.file(name));
        show_lines(run.r(), marked_lines(2));
        run.platform.key('x');
        print_all(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen);
        EXPECT_NE(run.platform.presented_row(19).find("Printer not ready"), std::string::npos);
        // A path given as LPT1 is appended to, as TenLinesToAFileThroughLpt1 shows, so a job let
        // through would make the book longer.
        EXPECT_EQ(read_file(run.book_path), book);
    }
}

TEST(Printing, FifoNobodyReadsIsNotReadyUntilSomeoneDoes)
{
    HeadlessRun run(one_chapter_book());
    const std::string fifo = run.dir.file("lpt1.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    use_lpt1(run, fifo); // would hang here if opening waited for a reader
    const auto lines = marked_lines(3);
    show_lines(run.r(), lines);
    run.platform.key('x');
    print_screen(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen, 1, 3);
    EXPECT_NE(run.platform.presented_row(19).find("Printer not ready"), std::string::npos);

    // O_NONBLOCK lets this open return although nobody has the FIFO open for writing; a plain open
    // would wait for a writer that this same thread has yet to start.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The printer is not opened anew by the test, so the device must be tried again for each
    // command: a reader that comes late is enough to make it ready.
    print_screen(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen, 1, 3);
    std::string got(4096, '\0');
    // Read only after print_screen has returned. This works because three short lines fit in the
    // pipe; a job too large for it would stall, as nothing reads in the meantime.
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    ASSERT_GT(n, 0);
    got.resize(static_cast<size_t>(n));
    EXPECT_EQ(got, expected_job(lines));
}

TEST(Printing, SpoolerRunsOneJobPerCommand)
{
    HeadlessRun run(one_chapter_book());
    // Each job takes as its number the count of job-* files already there: 0 for the first, 1 for
    // the second. job.tmp does not match that pattern, and it gets its final name only once cat
    // has seen the end of the input.
    use_lpt1(run, "|cat > job.tmp && mv job.tmp job-$(ls job-* 2>/dev/null | wc -l).txt");
    const auto lines = marked_lines(4);
    show_lines(run.r(), lines);

    print_all(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen);
    print_screen(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen, 2, 3);
    // Read as soon as the commands return, so printing has to wait until the spooler's command has
    // ended; otherwise job-0.txt might not be there yet.
    EXPECT_EQ(text_of(read_file(run.dir.file("job-0.txt"))), expected_text_job(lines));
    EXPECT_EQ(text_of(read_file(run.dir.file("job-1.txt"))), expected_text_job({lines[1], lines[2]}));
}

// Each way out of the reader gets the form it is read in: a printer device (or an LPT1
// path, which stands for one) the PC's bytes; a spooler's job and a file written with
// print to disk Linux text, unless OCTAVO_CHARSET=cp437 keeps PC bytes everywhere.
TEST(Printing, EachRouteGetsTheBytesItIsReadIn)
{
    // Covers what the two forms treat differently: box-drawing bytes, the control code 0x01, which
    // Linux text shows as U+263A, and an accented letter. Markup, the ~ escape and an empty line
    // come out alike in both.
    const std::vector<std::string> lines = {"a |word| `in` \xDA\xC4\xBF \x01 caf\x82", "~|bar| `q`", ""};
    const std::string pc = "a word in \xDA\xC4\xBF \x01 caf\x82\r\n|bar| `q`\r\n\r\n";
    const std::string linux_text = "a word in \u250C\u2500\u2510 \u263A caf\u00E9\n|bar| `q`\n\n";
    enum class Route { lpt1_path, spooler, print_to_disk };
    struct Case {
        const char* name;
        Route route;
        // nullopt leaves the variable unset, while "" sets it to nothing; both give Linux text. Of
        // the values tried, only cp437, in small or capital letters, selects PC bytes.
        std::optional<std::string> charset;
        // The page end goes with PC bytes sent to a printer or spooler. A file from print to disk
        // has none, even under cp437.
        std::string bytes;
    };
    const Case cases[] = {
        {"LPT1 path", Route::lpt1_path, std::nullopt, pc + "\f\r\n"},
        {"LPT1 path, cp437", Route::lpt1_path, "cp437", pc + "\f\r\n"},
        {"spooler", Route::spooler, std::nullopt, linux_text},
        {"spooler, cp437", Route::spooler, "cp437", pc + "\f\r\n"},
        {"spooler, CP437", Route::spooler, "CP437", pc + "\f\r\n"},
        {"spooler, another character set", Route::spooler, "utf-8", linux_text},
        {"spooler, empty setting", Route::spooler, "", linux_text},
        {"print to disk", Route::print_to_disk, std::nullopt, linux_text},
        {"print to disk, cp437", Route::print_to_disk, "cp437", pc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        // Set before use_lpt1, because the character set belongs to the opened printer, which
        // file_form is asked for further down.
        if (c.charset)
            run.platform.environment_variables["OCTAVO_CHARSET"] = *c.charset;
        // All three routes end in the file out, so one comparison at the end serves them. The
        // spooler's relative name is found there because its command runs in the run's directory.
        use_lpt1(run, c.route == Route::spooler ? "|cat > out" : run.dir.file("out"));
        show_lines(run.r(), lines);
        if (c.route == Route::print_to_disk) {
            run.platform.type("out").key(key::enter);
            // The form comes from the printer, so one setting rules print to disk and the spooler
            // alike.
            print_to_disk(run.r().line_table, run.r().book.settings, run.r().screen, run.r().printer.file_form());
        } else {
            print_all(run.r().printer, run.r().line_table, run.r().book.settings, run.r().screen);
        }
        EXPECT_EQ(text_of(read_file(run.dir.file("out"))), c.bytes);
    }
}

TEST(Printing, WriteFailuresEndTheRunAsDeviceWriteFault)
{
    struct Case {
        std::string name;
        std::string setting;       // LPT1 for the real device; empty: the scripted one fails
        std::vector<std::string> lines;
        std::string note;          // told on standard error: the device named, a spooler not
    };
    // A chapter larger than a pipe holds, so the failed spooler cannot take it all.
    const std::vector<std::string> long_chapter(790, std::string(81, 'x'));
    // The failure comes at different points: the scripted device refuses, /dev/full fails the
    // write itself, and the spooler that reads everything tells of its failure only by its exit
    // status.
    const Case cases[] = {
        {"scripted device refuses", "", marked_lines(3), ""},
        {"full device", "/dev/full", marked_lines(3), "/dev/full: Device write fault"},
        {"spooler fails after reading", "|cat >/dev/null; exit 3", marked_lines(3), ""},
        {"spooler gone before reading", "|exit 3", long_chapter, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        if (c.setting.empty())
            run.platform.printer_write_fails = true;
        else
            use_lpt1(run, c.setting);
        show_lines(run.r(), c.lines);
        // Answers the report of the abnormal exit; run.run returns its code after that.
        run.platform.key('x');
        const int code = run.run([](Reader& r) { print_all(r.printer, r.line_table, r.book.settings, r.screen); });
        EXPECT_EQ(code, 1);
        EXPECT_NE(run.platform.presented_row(19).find("Abnormal exit: - Error: 160 - Device write fault"),
                  std::string::npos)
            << run.platform.presented_row(19);
        // The note carries the LPT1 path as it was set. For a spooler or the scripted device it
        // stays empty.
        EXPECT_EQ(run.r().end_note, c.note);
        EXPECT_GE(run.platform.restore_video_count(), 1);
    }
}

TEST(Printing, StalledPrinterTimesOutAsDeviceWriteFault)
{
    struct Case {
        std::string name;
        std::string setting;
        std::vector<std::string> lines;
        std::string note;
    };
    // Sent to the FIFO, each line is 81 characters and CR LF, and the page end adds 3 bytes: 790 *
    // 83 + 3 = 65573. That is just over the 65536 bytes a Linux pipe holds by default, so the
    // write must stall. Shorter lines or fewer of them would fit, and the job would succeed.
    const std::vector<std::string> long_chapter(790, std::string(81, 'x'));
    // Two different waits: the FIFO stalls while bytes are being written, whereas two short lines
    // fit in the spooler's pipe and the wait is for its command to end.
    const Case cases[] = {
        {"FIFO read by nobody once opened", "lpt1.fifo", long_chapter, "lpt1.fifo: Device write fault"},
        {"spooler that never ends", "|sleep 3", marked_lines(2), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        const std::string fifo = run.dir.file("lpt1.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Held open but never read. With a reader present the FIFO counts as ready, so the job
        // starts and then stalls instead of stopping at "Printer not ready".
        const int idle_reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(idle_reader, 0);
        // Well under the 3 s of the sleeping spooler, so the time-out must be what ends the wait.
        // It is set before the printer is opened.
        run.platform.printer_stall_ms = 200;
        // The FIFO is given by its relative name, so the expected note is the same text whatever
        // the run's directory is called.
        use_lpt1(run, c.setting);
        show_lines(run.r(), c.lines);
        run.platform.key('x');
        EXPECT_EQ(run.run([](Reader& r) { print_all(r.printer, r.line_table, r.book.settings, r.screen); }), 1);
        EXPECT_NE(run.platform.presented_row(19).find("Error: 160 - Device write fault"), std::string::npos);
        EXPECT_EQ(run.r().end_note, c.note);
        ::close(idle_reader);
    }
}

// A printer that takes nothing and a spooler that never ends hold the run up for their
// time-out, unless the run is to end: a termination or the break ends the wait at once.
TEST(Printing, StalledPrinterWaitEndsAtOnceOnATerminationOrTheBreak)
{
    struct Case {
        std::string name;
        std::string setting;
        std::vector<std::string> lines;
        bool terminate; // else the break
        // A termination ends with 128 plus the signal number, as a shell reports it: 128 + 15 =
        // 143 for SIGTERM on Linux. The break ends as a run-time error with code 1.
        int exit_code;
    };
    const std::vector<std::string> long_chapter(790, std::string(81, 'x'));
    const Case cases[] = {
        {"FIFO read by nobody, SIGTERM", "lpt1.fifo", long_chapter, true, 128 + SIGTERM},
        {"FIFO read by nobody, Ctrl-C", "lpt1.fifo", long_chapter, false, 1},
        {"spooler that takes nothing, SIGTERM", "|sleep 30", long_chapter, true, 128 + SIGTERM},
        {"spooler that never ends, SIGTERM", "|sleep 30", marked_lines(2), true, 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessRun run(one_chapter_book());
        const std::string fifo = run.dir.file("lpt1.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int idle_reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(idle_reader, 0);
        // Unlike the test before, printer_stall_ms is left alone, so a time-out cannot be what
        // ends the wait within the limit checked below.
        use_lpt1(run, c.setting); // the time-out stays at its 30 s
        show_lines(run.r(), c.lines);
        run.platform.key('x');
        // The end is asked for once the wait has gone on for a while.
        const auto start = std::chrono::steady_clock::now();
        // Holds the end back for 100 ms, so that it arrives in the middle of a wait and not before
        // the first byte is sent.
        const auto waited = [start] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100); };
        // Offers two ways to end a wait: termination returns a signal number, with 0 for none, and
        // check raises a run-time error. Each case fills in just one.
        WaitEndCheck check;
        if (c.terminate)
            check.termination = [&] { return waited() ? SIGTERM : 0; };
        else
            check.check = [&] {
                if (waited())
                    raise_run_time_error(error_code::break_key);
            };
        // The check is not tied to this run, and its functions refer to locals of this pass
        // through the loop. It must be cleared again before they go out of scope, or a later wait
        // would call into dead variables.
        set_wait_end_check(check);
        const int code = run.run([](Reader& r) { print_all(r.printer, r.line_table, r.book.settings, r.screen); });
        set_wait_end_check({});
        EXPECT_EQ(code, c.exit_code);
        // Five seconds leave room for a slow machine but lie far below both the 30 s time-out and
        // the 30 s sleep, so neither of those can have ended the wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        if (!c.terminate) {
            EXPECT_NE(run.platform.presented_row(19).find("BREAK Key pressed."), std::string::npos);
        }
        ::close(idle_reader);
    }
}

TEST(Printing, FailedScriptedJobIsAWriteFault)
{
    HeadlessRun run(one_chapter_book());
    show_lines(run.r(), marked_lines(2));
    run.platform.printer_job_fails = true;
    run.platform.key('x');
    // Takes print_screen where the tests above use print_all, so that both commands are seen to
    // end the run with error 160.
    EXPECT_EQ(run.run([](Reader& r) { print_screen(r.printer, r.line_table, r.book.settings, r.screen, 1, 2); }), 1);
    EXPECT_NE(run.platform.presented_row(19).find("Error: 160"), std::string::npos);
}

TEST(Printing, OpenedOnceAtStartUpWithTheLpt1Setting)
{
    // Built by hand instead of through HeadlessRun, so that initialise_services is called here and
    // the opens it makes can be counted.
    ScriptedPlatform platform;
    platform.environment_variables["LPT1"] = "|lpr";
    Reader r(platform, ProgramArguments{"BOOK", std::nullopt, "BOOK"});
    initialise_services(r);
    EXPECT_EQ(platform.printer_opens, 1);
    // The setting reaches the platform whole, with its leading |. real_printer is not set here, as
    // use_lpt1 would do, so the scripted platform just records it.
    EXPECT_EQ(platform.printer_setting, std::optional<std::string>("|lpr"));
    EXPECT_TRUE(r.printer.port != nullptr);
}
