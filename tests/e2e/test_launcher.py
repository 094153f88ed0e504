"""Programs that a book names, in a terminal: the question before each one, a real shell
command run with the reader swapped out, the menu back afterwards, the current directory
unchanged, no swap file left, and ends asked for while a program runs."""

import os
import re
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import PACK, READER, build_book  # noqa: E402

HINT = " ↑↓ to scroll.  Enter to Choose.  Esc to Quit. "
QUESTION = "Run this program (y/n) ?"
SWAP_FILE = ".~kvtemp.001"

MANIFEST = """[book]
title_lines = ["Programs", "", ""]

[[chapter]]
title = "Marker"
file = "marker.txt"

[[chapter]]
title = "Where"
file = "where.txt"

[[chapter]]
title = "Sleep"
file = "sleep.txt"
"""

CHAPTERS = {
    # Lists the swap directory while the reader is swapped out.
    "marker.txt": '# cd sub && ls -a "$TMPDIR" > seen && echo ran > marker\n',
    "where.txt": "# pwd > where\n",
    # Says GO-2 as soon as it is continued: the shell's wait ends for the trap. (A command
    # line is cut at 70 characters.)
    "sleep.txt": "# trap \"echo GO-''2\" CONT;>started;sleep 99&until wait;do :;done;>slept\n",
}


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class LauncherTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-launcher-")
        build_book(self.dir, MANIFEST, CHAPTERS, name="book")
        self.work = self.path("work")
        self.swap = self.path("swap")
        os.makedirs(os.path.join(self.work, "sub"))
        os.makedirs(self.swap)

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def open_menu(self):
        pane = self.start([self.path("book")], cwd=self.work, env={"TMPDIR": self.swap})
        pane.wait_for(HINT)
        return pane

    def choose(self, pane, downs):
        pane.send_keys(*(["Down"] * downs), "Enter")
        return pane.wait_for(QUESTION)

    def wait_file(self, pane, path):
        pane.wait_until(lambda: os.path.exists(path), path)

    def quit(self, pane):
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_yes_runs_the_command_swapped_out_and_the_menu_comes_back(self):
        pane = self.open_menu()
        before = pane.lines()
        screen = self.choose(pane, 0)
        self.assertIn("║ cd sub && ls -a \"$TMPDIR\" > seen && echo ran > marker", screen)
        pane.send_keys("y")
        self.wait_file(pane, os.path.join(self.work, "sub", "marker"))
        pane.wait_for(HINT)
        pane.wait_gone(QUESTION)
        self.assertEqual(pane.lines(), before)
        self.assertIn(SWAP_FILE, read_text(os.path.join(self.work, "sub", "seen")).split())
        self.assertEqual(os.listdir(self.swap), [])

        # The command's "cd" was its own: the next program runs where the reader started.
        self.choose(pane, 1)
        pane.send_keys("Y")
        where = os.path.join(self.work, "where")
        self.wait_file(pane, where)
        printed = pane.wait_until(lambda: read_text(where).strip(), "pwd's output")
        self.assertEqual(os.path.realpath(printed), os.path.realpath(self.work))
        pane.wait_for(HINT)
        self.quit(pane)
        self.assertEqual(os.listdir(self.swap), [])

    def test_under_a_file_size_limit_the_program_runs_without_swapping(self):
        # The swap file cannot take the reader's memory; the program's own small files can.
        pane = self.start(["sh", "-c", 'ulimit -f 1; exec "$0"', self.path("book")], cwd=self.work,
                          env={"TMPDIR": self.swap})
        pane.wait_for(HINT)
        self.choose(pane, 0)
        pane.send_keys("y")
        self.wait_file(pane, os.path.join(self.work, "sub", "marker"))
        pane.wait_for(HINT)
        self.assertNotIn(SWAP_FILE, read_text(os.path.join(self.work, "sub", "seen")).split())
        self.assertEqual(os.listdir(self.swap), [])
        self.quit(pane)

    def test_no_skips_the_program_and_other_keys_do_nothing(self):
        pane = self.open_menu()
        before = pane.lines()
        self.choose(pane, 0)
        # One at a time: Enter after a key that wrongly closed the question would open the
        # chapter and ask again, and Esc with the next key would be an Alt key.
        for key in ("x", "Enter", "Escape", "q"):
            pane.send_keys(key)
            pane.wait_keys_taken()
            self.assertIn(QUESTION, pane.text(), f"after {key}")
        pane.send_keys("n")
        pane.wait_gone(QUESTION)
        pane.wait_for(HINT)
        self.assertEqual(pane.lines(), before)
        self.assertFalse(os.path.exists(os.path.join(self.work, "sub", "marker")))
        self.quit(pane)

    def test_ctrl_c_ends_the_program_but_not_the_reader(self):
        pane = self.open_menu()
        self.choose(pane, 2)
        pane.send_keys("y")
        self.wait_file(pane, os.path.join(self.work, "started"))
        self.assertEqual(os.listdir(self.swap), [SWAP_FILE])
        pane.send_keys("C-c")
        pane.wait_for(HINT)
        self.assertEqual(os.listdir(self.swap), [])
        self.assertFalse(os.path.exists(os.path.join(self.work, "slept")))
        self.quit(pane)

    def test_ctrl_z_stops_program_and_reader_as_one_job(self):
        pane = self.start([self.path("book")], cwd=self.work, env={"TMPDIR": self.swap},
                          job_control=True)
        pane.wait_for(HINT)
        self.choose(pane, 2)
        pane.send_keys("y")
        self.wait_file(pane, os.path.join(self.work, "started"))
        pane.send_keys("C-z")
        pane.wait_for("Stopped")
        self.assertEqual(os.listdir(self.swap), [SWAP_FILE])
        pane.send_literal("fg")
        pane.send_keys("Enter")
        pane.wait_for(re.compile(r"e2e\$ fg\s*\n\("))  # the shell names the job it continues
        pane.wait_for("GO-2")  # the program has the terminal again
        pane.send_keys("C-c")
        pane.wait_for(HINT)
        self.assertEqual(os.listdir(self.swap), [])
        self.quit(pane)

    def test_termination_while_a_program_runs_removes_the_swap_file(self):
        for signo in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signo.name):
                started = os.path.join(self.work, "started")
                if os.path.exists(started):
                    os.remove(started)
                pane = self.open_menu()
                self.choose(pane, 2)
                pane.send_keys("y")
                self.wait_file(pane, started)
                self.assertEqual(os.listdir(self.swap), [SWAP_FILE])
                pane.signal(signo)
                # The program is ended too: the reader does not wait for its two minutes.
                self.assertEqual(pane.wait_exit(), 128 + signo)
                self.assertEqual(pane.stty_after(), pane.stty_before())
                self.assertEqual(os.listdir(self.swap), [])
                self.assertFalse(os.path.exists(os.path.join(self.work, "slept")))


if __name__ == "__main__":
    main()
