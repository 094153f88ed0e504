"""The reader at home on Linux, on the real programs: reading positions where Linux keeps
state, the book as text for pipes and files, NO_COLOR, unknown options and messages that
name the program as it was run."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TIMEOUT, PaneTest, main  # noqa: E402
from hostile_books import PACK, READER, build_book, manifest  # noqa: E402

LINES = "".join(f"line {n}\n" for n in range(1, 31))  # more than a screen
MARKS = "Plain, `emphasis`, a |lamp| word, ┌─┐ box.\nLiteral ~| line: |kept| and `kept`.\n" + LINES
MARKS_TEXT = ("Marks\n=====\n\nPlain, emphasis, a lamp word, ┌─┐ box.\n"
              "Literal | line: |kept| and `kept`.\n" + LINES + "\n")
RUNS_TEXT = "Runs\n====\n\nThis chapter runs a program: touch chapter-ran\n\n"
DEFINITIONS_TEXT = "Definitions\n===========\n\nlamp\n----\n\nA light.\n\n"
BOOK_TEXT = "Reliability\n\n" + MARKS_TEXT + RUNS_TEXT + DEFINITIONS_TEXT
MENU_HINT = "Enter to Choose."
NO_HOME = {key: value for key, value in os.environ.items() if key not in ("HOME", "XDG_STATE_HOME")}


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class LinuxHomeTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = self.enterContext(tempfile.TemporaryDirectory())
        toml = manifest([("Marks", "marks.txt"), ("Runs", "runs.txt")],
                        header='startup_program = "touch startup-ran"\n', definitions="defs.txt")
        self.book = build_book(self.dir, toml, {"marks.txt": MARKS, "runs.txt": "#!touch chapter-ran\n",
                                                "defs.txt": "== lamp\nA light.\n"}, name="licences2")

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def run_book(self, *arguments, command=None):
        """The book with its output in a pipe, as a shell runs `BOOK | ...`."""
        return subprocess.run(command or [self.book, *arguments], cwd=self.dir, env=NO_HOME,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)

    def nothing_ran_or_was_kept(self):
        for name in ("startup-ran", "chapter-ran", "licences.BMK", "licences2.BMK"):
            self.assertFalse(os.path.exists(self.path(name)), name)

    # --- the book as text -----------------------------------------------------------------
    def test_a_pipe_gets_the_book_as_text_and_no_program_runs(self):
        cases = [
            ("a pipe", [], BOOK_TEXT),
            ("--text", ["--text"], BOOK_TEXT),
            ("--text 1", ["--text", "1"], MARKS_TEXT),
            ("a program chapter", ["--text", "2"], RUNS_TEXT),
            ("--list", ["--list"], "  1  Marks\n  2  Runs\n"),
        ]
        for name, arguments, text in cases:
            with self.subTest(name):
                done = self.run_book(*arguments)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(done.stdout.decode("utf-8"), text)
                self.nothing_ran_or_was_kept()

    def test_book_piped_into_grep_and_cat(self):
        done = self.run_book(command=["sh", "-c", "./licences2 | grep lamp; ./licences2 | cat > all.txt"])
        self.assertEqual(done.stdout.decode("utf-8"), "Plain, emphasis, a lamp word, ┌─┐ box.\nlamp\n")
        with open(self.path("all.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read(), BOOK_TEXT)
        self.nothing_ran_or_was_kept()

    def test_text_of_a_chapter_read_in_less(self):
        pane = self.start(["sh", "-c", "./licences2 --text 1 | less"], cwd=self.dir,
                          env={"LESS": "", "TERM": "xterm-256color"})
        pane.wait_for("Literal | line: |kept| and `kept`.")
        self.assertIn("Plain, emphasis, a lamp word, ┌─┐ box.", pane.text())
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)
        self.nothing_ran_or_was_kept()

    def test_export_text_is_what_text_gives(self):
        subprocess.run([PACK, "export", self.book, "-o", self.path("book.txt")], check=True,
                       capture_output=True, timeout=TIMEOUT)
        with open(self.path("book.txt"), "rb") as f:
            self.assertEqual(f.read(), self.run_book("--text").stdout)

    def test_standard_input_not_a_terminal_is_refused_with_a_line(self):
        pane = self.start(["sh", "-c", "echo y | ./licences2"], cwd=self.dir)
        self.assertEqual(pane.wait_exit(), 1)
        pane.wait_for("licences2: standard input is not a terminal; --text writes the book out.")
        self.assertEqual(pane.stty_after(), pane.stty_before())
        self.assertEqual(pane.screen_modes()["alternate_on"], "0")
        self.nothing_ran_or_was_kept()

    # --- conventions ------------------------------------------------------------------------
    def test_an_unknown_option_gets_one_line_of_usage_and_status_2(self):
        for arguments in (["--frob"], ["1", "--colour=never"], ["--text", "--frob"]):
            with self.subTest(arguments):
                done = self.run_book(*arguments)
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stdout, b"")
                self.assertEqual(done.stderr.decode(), f"licences2: unknown option {arguments[-1]}; "
                                                       "Usage: licences2 [--text | --list] [CHAPTER]\n")

    def test_an_empty_argument_0_is_the_program_files_name(self):
        done = subprocess.run(["", "--frob"], executable=self.book, cwd=self.dir, env=NO_HOME,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr.decode(), "licences2: unknown option --frob; "
                                               "Usage: licences2 [--text | --list] [CHAPTER]\n")

    def test_no_color_draws_as_on_a_monochrome_display(self):
        for value, coloured in (("1", False), ("", True)):
            with self.subTest(NO_COLOR=value):
                pane = self.start([self.book, "1"], cwd=self.dir, env={"NO_COLOR": value})
                pane.wait_for("Top= 1/")
                colours = {(cell.fg, cell.bg) for row in pane.cells() for cell in row}
                if coloured:
                    self.assertTrue(any(fg is not None and bg is not None for fg, bg in colours))
                else:
                    self.assertEqual(colours, {(None, None)})
                pane.send_keys("q")
                self.assertEqual(pane.wait_exit(), 0)

    # --- reading positions --------------------------------------------------------------------
    def leave_chapter_1(self, env=None, resume=False):
        """Chapter 1 left at its second line; `resume`: the stored one is not taken."""
        pane = self.start([self.book, "1"], cwd=self.dir, env=env)
        if resume:
            pane.wait_for("Resume (y/n) ?")
            pane.send_keys("n")
        pane.wait_for("Top= 1/")
        pane.send_keys("Down")
        pane.wait_for("Top= 2/")
        pane.send_keys("q")
        return pane

    def test_positions_are_kept_in_the_state_directory_under_the_whole_name(self):
        home = self.path("home")
        pane = self.leave_chapter_1({"HOME": home})
        self.assertEqual(pane.wait_exit(), 0)
        kept = os.path.join(home, ".local", "state", "octavo", "licences2.BMK")
        with open(kept, "rb") as f:
            self.assertEqual(len(f.read()), 500)
        for directory in (".local", ".local/state", ".local/state/octavo"):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(home, directory)).st_mode), 0o700, directory)
        self.assertFalse(os.path.exists(self.path("licences.BMK")))
        # The next run finds them there.
        pane = self.leave_chapter_1({"HOME": home}, resume=True)
        self.assertEqual(pane.wait_exit(), 0)

    def test_an_old_file_beside_the_book_stays_in_use(self):
        with open(self.path("licences.BMK"), "wb") as f:
            f.write(bytes([9, 0]) + bytes(498))
        pane = self.leave_chapter_1({"XDG_STATE_HOME": self.path("state")}, resume=True)
        self.assertEqual(pane.wait_exit(), 0)
        with open(self.path("licences.BMK"), "rb") as f:
            self.assertEqual(f.read(), bytes([2, 0]) + bytes(498))
        self.assertFalse(os.path.exists(self.path("state")))

    def test_without_home_the_current_directory(self):
        pane = self.leave_chapter_1()  # the panes run without HOME unless a test gives one
        self.assertEqual(pane.wait_exit(), 0)
        with open(self.path("licences.BMK"), "rb") as f:
            self.assertEqual(f.read(), bytes([2, 0]) + bytes(498))

    def test_a_state_directory_that_cannot_be_made_ends_the_run_at_the_save(self):
        open(self.path("state"), "w").close()
        pane = self.leave_chapter_1({"XDG_STATE_HOME": self.path("state")})
        pane.wait_for("Abnormal exit: - Error: 3 - Path not found")
        pane.send_keys("Space")
        self.assertEqual(pane.wait_exit(), 1)
        pane.wait_for(f"licences2: {self.path('state')}: not a directory")
        self.assertEqual(pane.stty_after(), pane.stty_before())


if __name__ == "__main__":
    main()
