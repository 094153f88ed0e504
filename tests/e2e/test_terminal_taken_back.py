"""The terminal taken back whole after Ctrl-Z and fg and after a book's program (the
alternate screen again, the screen redrawn), and given back whole at the end: the shell's
screen as it was, none of the reader's screen left in it."""

import os
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import PACK, READER, build_book, manifest  # noqa: E402

TITLE = "Taken back"
TEXT_LINE = "the first line of the only chapter"
QUESTION = "Run this program (y/n) ?"
BEFORE = "shell-line-before"


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class TerminalTakenBackTest(PaneTest):
    def book(self, header=""):
        self.dir = self.enterContext(tempfile.TemporaryDirectory())
        toml = manifest([("One", "one.txt"), ("Two", "two.txt")],
                        header=f'title_lines = ["{TITLE}", "", ""]\n' + header)
        # manifest() writes a title line of its own first; ours replaces it.
        toml = toml.replace('title_lines = ["Reliability", "", ""]\n', "", 1)
        return build_book(self.dir, toml, {"one.txt": TEXT_LINE + "\n", "two.txt": "two\n"})

    def shell_with(self, book):
        pane = self.start(["true"], job_control=True, cwd=self.dir)
        pane.wait_exit()
        pane.send_literal(f"echo {BEFORE}")
        pane.send_keys("Enter")
        pane.wait_for(BEFORE + "\n")
        pane.send_literal(book)
        pane.send_keys("Enter")
        return pane

    def ends_with_the_shell_screen(self, pane):
        pane.send_keys("Escape")
        pane.wait_until(lambda: not pane.alternate_on(), "the normal screen")
        pane.wait_for("e2e$")
        shown = pane.text()
        self.assertIn(BEFORE, shown)
        self.assertNotIn(TITLE, shown)
        self.assertNotIn("Enter to Choose", shown)

    def test_after_suspend_and_fg(self):
        pane = self.shell_with(self.book())
        pane.wait_for("Enter to Choose")
        self.assertTrue(pane.alternate_on())
        pane.send_keys("C-z")
        pane.wait_for("Stopped")
        self.assertFalse(pane.alternate_on())
        pane.send_literal("fg")
        pane.send_keys("Enter")
        pane.wait_until(pane.alternate_on, "the alternate screen after fg")
        pane.wait_for(TITLE)
        # Keys work as before: the chapter opens and its text shows.
        pane.send_keys("Enter")
        pane.wait_for(TEXT_LINE)
        pane.send_keys("Escape")
        pane.wait_for("Enter to Choose")
        self.ends_with_the_shell_screen(pane)

    def test_after_a_program(self):
        pane = self.shell_with(self.book('startup_program = "echo program-ran"\n'))
        pane.wait_for(QUESTION)
        pane.send_keys("y")
        pane.wait_until(pane.alternate_on, "the alternate screen after the program")
        pane.wait_for(TITLE)
        self.assertNotIn("program-ran", pane.text())
        self.ends_with_the_shell_screen(pane)

    def test_frames_go_out_as_written_whatever_the_output_settings(self):
        # Small letters sent as capitals and returns sent as line feeds would spoil every
        # frame; the settings are the user's again at the end.
        book = self.book()
        pane = self.start(["sh", "-c", 'stty olcuc ocrnl && exec "$0"', book], cwd=self.dir)
        pane.wait_for(TITLE)
        pane.send_keys("Enter")
        pane.wait_for(TEXT_LINE)
        self.assertNotIn(TEXT_LINE.upper(), pane.text())
        pane.send_keys("Escape")
        pane.wait_for("Enter to Choose")
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        output_flags = int(pane.stty_after().split(":")[1], 16)
        self.assertEqual(output_flags & (termios.OLCUC | termios.OCRNL), termios.OLCUC | termios.OCRNL)

    def test_a_terminal_it_cannot_use_is_left_as_found(self):
        book = self.book()
        with_files = ["sh", "-c", 'ulimit -n 4 && exec "$0" "$@"']  # no descriptor left past the book's
        cases = [(["env", "TERM=dumb"], "needs a terminal that can move its cursor"),
                 (["env", "TERM=no-such-terminal"], "cannot use this terminal (TERM=no-such-terminal)"),
                 (["env", "TERM="], "cannot use this terminal: TERM is not set.")]
        # Under the sanitizers their runtime, short of descriptors itself, reports faults of its own.
        if os.environ.get("OCTAVO_SANITIZED") != "1":
            cases.append((with_files, "cannot read this terminal's description (TERM=xterm-256color): "
                                      "Too many open files."))
        for before, message in cases:
            with self.subTest(before=before):
                pane = self.start([*before, book], cwd=self.dir)
                self.assertEqual(pane.wait_exit(), 1)
                self.assertIn(message, pane.text().replace("\n", ""))
                self.assertEqual(pane.stty_after(), pane.stty_before())
                pane.close()


if __name__ == "__main__":
    main()
