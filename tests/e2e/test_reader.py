"""The reader itself in a terminal: a run without a book, and how a run with one ends when
it is broken off, signalled, suspended or squeezed."""

import os
import shutil
import signal
import sys
import time
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main, program_path  # noqa: E402

READER = program_path("OCTAVO_READER")
GUIDE = program_path("OCTAVO_GUIDE")

ALTERNATE_SCREEN = b"\x1b[?1049h"
MENU_HINT = "Enter to Choose."


@unittest.skipUnless(READER, "the reader is not built")
class BareReaderTest(PaneTest):
    def test_without_a_book_prints_usage_and_draws_no_screen(self):
        pane = self.start([READER], record_output=True)
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())
        pane.wait_for("Usage: ")
        written = pane.output()
        self.assertIn(b"Usage: ", written)
        self.assertNotIn(ALTERNATE_SCREEN, written)
        self.assertNotIn(b"\x1b[", written.split(b"Usage: ")[0])


@unittest.skipUnless(GUIDE, "the guide book is not built")
class BookRunEndsTest(PaneTest):
    def setUp(self):
        super().setUp()
        # The reading positions file lands in the current directory.
        self.dir = tempfile.mkdtemp(prefix="octavo-reader-")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def open_book(self, **kwargs):
        pane = self.start([GUIDE], cwd=self.dir, **kwargs)
        pane.wait_for(MENU_HINT)
        return pane

    def test_break_key_is_reported_then_the_terminal_restored(self):
        for how in ("Ctrl-C", "SIGINT"):
            with self.subTest(how=how):
                pane = self.open_book()
                if how == "Ctrl-C":
                    pane.send_keys("C-c")
                else:
                    pane.signal(signal.SIGINT)
                pane.wait_for("Abnormal exit: - BREAK Key pressed.")
                pane.send_keys("Space")
                self.assertEqual(pane.wait_exit(), 1)
                self.assertEqual(pane.stty_after(), pane.stty_before())
                pane.wait_gone("Abnormal exit")

    def test_termination_signals_end_at_once_with_the_terminal_restored(self):
        for signo in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signo):
                pane = self.open_book()
                pane.signal(signo)
                self.assertNotEqual(pane.wait_exit(), 0)
                self.assertEqual(pane.stty_after(), pane.stty_before())
                pane.wait_gone(MENU_HINT)

    def test_ctrl_z_and_fg_bring_the_menu_back(self):
        pane = self.open_book(job_control=True)
        before = pane.lines()
        pane.send_keys("C-z")
        pane.wait_for("Stopped")
        pane.send_literal("fg")
        pane.send_keys("Enter")
        pane.wait_for(MENU_HINT)
        self.assertEqual(pane.lines()[:25], before[:25])
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_small_terminal_notice_then_the_menu_again(self):
        pane = self.open_book()
        before = pane.lines()
        pane.resize(79, 25)
        pane.wait_for("Octavo needs a terminal of at least 80x25 (now 79x25).")
        # Keys typed while the screen is hidden do nothing: no entry is opened unseen.
        pane.send_keys("Down", "Enter")
        time.sleep(0.5)
        pane.resize(80, 25)
        pane.wait_for(MENU_HINT)
        self.assertEqual(pane.lines()[:25], before[:25])
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)

    def test_ctrl_c_ends_the_reader_while_the_notice_hides_the_screen(self):
        pane = self.open_book()
        pane.resize(70, 20)
        pane.wait_for("Octavo needs a terminal of at least 80x25 (now 70x20).")
        pane.send_keys("C-c")
        # No report waits unseen for a key: the run ends, and says why once the terminal is back.
        self.assertEqual(pane.wait_exit(), 1)
        self.assertIn("Abnormal exit: - BREAK Key pressed.", pane.text())
        self.assertEqual(pane.stty_after(), pane.stty_before())


if __name__ == "__main__":
    main()
