"""Printing end to end: Alt-D into a file, P and Alt-P on LPT1, and the failures that end a run."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TIMEOUT, PaneTest, main  # noqa: E402
from hostile_books import PACK, READER, build_book  # noqa: E402

MANIFEST = """[book]
title_lines = ["Print", "", ""]

[chapter_defaults]
print_enabled = true
positions_enabled = true

[[chapter]]
title = "One"
file = "one.txt"
"""
LINES = ["First |word| line, café", "Second `bold` line ░", "Third ~| bar `kept`"]
PRINTED = ["First word line, café", "Second bold line ░", "Third | bar `kept`"]
# For a person (a file written with Alt-D, a spooler's job): UTF-8 with LF.
FILE_TEXT = "".join(line + "\n" for line in PRINTED).encode()
# For a printer (a device or an LPT1 path): the PC's bytes, CR LF, a form feed.
PC_TEXT = "".join(line + "\r\n" for line in PRINTED).encode("cp437")
JOB = PC_TEXT + b"\f\r\n"
# Chapter 1 has no stored position (no resume question); the others have some.
POSITIONS = bytes(2) + bytes(range(2, 250)) + bytes(range(250))


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class PrintingTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-print-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        build_book(self.dir, MANIFEST, {"one.txt": "\n".join(LINES) + "\n"}, name="book")
        with open(self.path("book.BMK"), "wb") as f:
            f.write(POSITIONS)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def wait_for_file(self, name, content):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if os.path.exists(self.path(name)) and self.read(name) == content:
                return
            time.sleep(0.05)
        self.assertEqual(self.read(name), content)

    def open_book(self, env=None, argv=None):
        pane = self.start(argv or ["./book"], cwd=self.dir, env=env)
        pane.wait_for("Top= 1/3")
        return pane

    def quit(self, pane):
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def ends_with_report(self, pane, message):
        pane.wait_for(message)
        pane.send_keys("x")
        self.assertEqual(pane.wait_exit(), 1)
        self.assertEqual(pane.stty_after(), pane.stty_before())
        self.assertEqual(self.read("book.BMK"), POSITIONS)

    def test_alt_d_writes_the_chapter_into_the_named_file(self):
        pane = self.open_book()
        pane.send_keys("M-d")
        pane.wait_for("Filename :")
        pane.send_literal("saved.txt")
        pane.send_keys("Enter")
        self.wait_for_file("saved.txt", FILE_TEXT)
        pane.wait_gone("Filename :")
        self.quit(pane)

    def test_alt_d_onto_a_full_disk_ends_with_the_error_report(self):
        # No regular file may grow, as on a full disk: the write fails (EFBIG), and the
        # limit's signal does not kill the reader.
        pane = self.open_book(argv=["sh", "-c", "ulimit -f 0; exec ./book"])
        pane.send_keys("M-d")
        pane.wait_for("Filename :")
        pane.send_literal("saved.txt")
        pane.send_keys("Enter")
        self.ends_with_report(pane, "Abnormal exit: - Error: 101 - Disk write error (full?)")

    def test_alt_d_onto_a_device_is_refused_and_names_it(self):
        pane = self.open_book()
        pane.send_keys("M-d")
        pane.wait_for("Filename :")
        pane.send_literal("/dev/full")
        pane.send_keys("Enter")
        self.ends_with_report(pane, "Abnormal exit: - Error: 5 - Access denied")
        pane.wait_for("book: /dev/full: a device, not a regular file")  # the program as it was run

    def test_alt_d_onto_the_book_itself_is_refused_and_reading_goes_on(self):
        book = self.read("book")
        os.link(self.path("book"), self.path("other-name"))
        pane = self.open_book()
        for name in ("book", "other-name"):
            pane.send_keys("M-d")
            pane.wait_for("Filename :")
            pane.send_literal(name)
            pane.send_keys("Enter")
            pane.wait_for("That file is the book itself.")
            pane.send_keys("x")
            pane.wait_for("Top= 1/3")
        self.assertEqual(self.read("book"), book)
        self.quit(pane)

    def test_alt_d_and_the_spooler_keep_pc_bytes_with_octavo_charset_cp437(self):
        pane = self.open_book({"OCTAVO_CHARSET": "cp437", "LPT1": "|cat >> spooled.txt"})
        pane.send_keys("M-d")
        pane.wait_for("Filename :")
        pane.send_literal("saved.txt")
        pane.send_keys("Enter")
        self.wait_for_file("saved.txt", PC_TEXT)
        pane.wait_gone("Filename :")
        pane.send_keys("M-p")
        self.wait_for_file("spooled.txt", JOB)
        self.quit(pane)

    def test_print_screen_and_print_all_on_lpt1_set_to_a_file(self):
        pane = self.open_book({"LPT1": "printed.txt"})
        pane.send_keys("p")
        self.wait_for_file("printed.txt", JOB)
        pane.send_keys("M-p")
        self.wait_for_file("printed.txt", JOB + JOB)
        self.quit(pane)

    def test_lpt1_spooler_gets_one_job_per_command(self):
        pane = self.open_book({"LPT1": "|cat >> spooled.txt; echo job >> jobs.txt"})
        pane.send_keys("p")
        self.wait_for_file("jobs.txt", b"job\n")
        pane.send_keys("M-p")
        self.wait_for_file("jobs.txt", b"job\njob\n")
        self.assertEqual(self.read("spooled.txt"), FILE_TEXT + FILE_TEXT)
        self.quit(pane)

    def test_lpt1_fifo_nobody_reads_is_not_ready(self):
        os.mkfifo(self.path("lpt1.fifo"))
        pane = self.open_book({"LPT1": "lpt1.fifo"})
        pane.send_keys("p")
        pane.wait_for("Printer not ready")
        pane.send_keys("x")
        pane.wait_gone("Printer not ready")
        self.quit(pane)

    def test_printer_write_fault_ends_with_the_error_report(self):
        pane = self.open_book({"LPT1": "/dev/full"})
        pane.send_keys("M-p")
        self.ends_with_report(pane, "Abnormal exit: - Error: 160 - Device write fault")


if __name__ == "__main__":
    main()
