"""Programs a book runs, when they misbehave or their surroundings do: a child killed by a
signal, a child that leaves the terminal in raw mode on the other screen, the swap file's
directory missing or not writable, symlinks planted at every swap-file name, a termination
signal while swapped out, and command lines that a shell would take apart."""

import os
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import MENU_HINT, PACK, READER, build_book, manifest  # noqa: E402

SWAP_NAMES = [f".~kvtemp.00{n}" for n in range(1, 10)]
# ← stands for ESC and ◙ for a line feed in the PC character set.
HOSTILE = "echo one; echo $(echo two) `echo three`◙echo four > hostile.txt"
PROGRAMS = {
    "Dies": "kill -SEGV $$",
    "Modes": "stty raw -echo; printf '←[?1049h←[?25l←[31m←[?1000h'",
    "Swap": "ls -a \"$TMPDIR\" > seen.txt",
    "Ran": "echo ran > ran.txt",
    "Sleeps": "echo SLEEPING-$((1+1)); sleep 20",
    "Hostile": HOSTILE,
}
ORDER = list(PROGRAMS)


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class ChildProgramTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-children-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.chmod(self.dir, 0o777)
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        files = {f"{n}.txt": f"#!{command}\n" for n, command in enumerate(PROGRAMS.values())}
        chapters = [(title, f"{n}.txt") for n, title in enumerate(PROGRAMS)]
        self.book = build_book(self.dir, manifest(chapters), files)
        self.victim = os.path.join(self.dir, "victim")
        with open(self.victim, "w") as f:
            f.write("keep me\n")

    def path(self, name):
        return os.path.join(self.dir, name)

    def open_book(self, argv=None, tmpdir=None):
        pane = self.start(argv or [self.book], cwd=self.dir, env={"TMPDIR": tmpdir or self.tmp})
        pane.wait_for(MENU_HINT)
        return pane

    def run_chapter(self, pane, title, answer="y"):
        for _ in range(ORDER.index(title)):
            pane.send_keys("Down")
        pane.wait_for(f"►  {title}")
        pane.send_keys("Enter")
        pane.wait_for("Run this program (y/n) ?")
        if answer:
            pane.send_keys(answer)

    def back_in_menu(self, pane, title):
        pane.wait_for(f"►  {title}")
        pane.wait_for(MENU_HINT)

    def quit(self, pane, status=0):
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), status)
        self.assertEqual(pane.stty_after(), pane.stty_before())
        self.assertEqual(os.listdir(self.tmp), [])
        with open(self.victim) as f:
            self.assertEqual(f.read(), "keep me\n")

    def test_child_killed_by_a_signal(self):
        pane = self.open_book()
        self.run_chapter(pane, "Dies")
        self.back_in_menu(pane, "Dies")
        self.quit(pane)

    def test_child_leaving_raw_mode_and_the_other_screen(self):
        pane = self.open_book()
        self.run_chapter(pane, "Modes")
        self.back_in_menu(pane, "Modes")
        pane.send_keys("Down")  # keys still arrive as keys
        pane.wait_for("►  Swap")
        self.quit(pane)

    def test_swap_file_lives_only_while_the_child_runs(self):
        pane = self.open_book()
        self.run_chapter(pane, "Swap")
        self.back_in_menu(pane, "Swap")
        with open(self.path("seen.txt")) as f:
            self.assertIn(".~kvtemp.001", f.read().split())
        self.quit(pane)

    def test_termination_while_swapped_out_removes_the_swap_file(self):
        pane = self.open_book()
        self.run_chapter(pane, "Sleeps")
        pane.wait_for("SLEEPING-2")
        self.assertEqual(os.listdir(self.tmp), [".~kvtemp.001"])
        pane.signal(signal.SIGTERM)
        self.assertEqual(pane.wait_exit(), 128 + signal.SIGTERM)
        self.assertEqual(os.listdir(self.tmp), [])
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_swap_directory_missing_or_a_file_runs_without_swapping(self):
        for tmpdir in (os.path.join(self.dir, "missing"), self.victim):
            with self.subTest(tmpdir=tmpdir):
                pane = self.open_book(tmpdir=tmpdir)
                self.run_chapter(pane, "Ran")
                self.back_in_menu(pane, "Ran")
                self.assertTrue(os.path.exists(self.path("ran.txt")))
                os.remove(self.path("ran.txt"))
                self.quit(pane)
                self.assertFalse(os.path.exists(os.path.join(self.dir, "missing")))
                pane.close()

    def test_swap_directory_not_writable_runs_without_swapping(self):
        os.chmod(self.tmp, 0o555)
        # Root writes where the mode says no: as root the reader runs as nobody.
        argv = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self.book] \
            if os.geteuid() == 0 else [self.book]
        pane = self.open_book(argv=argv)
        self.run_chapter(pane, "Ran")
        self.back_in_menu(pane, "Ran")
        self.assertTrue(os.path.exists(self.path("ran.txt")))
        self.quit(pane)

    def plant_links(self, names, target):
        for name in names:
            link = os.path.join(self.tmp, name)
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(target(name), link)

    def test_symlinks_at_every_swap_file_name(self):
        # A link is a name taken, whether it points at a file or nowhere: with all nine
        # taken nothing runs, nothing is asked and nothing is written through a link.
        for target in (lambda name: self.victim, lambda name: self.path("planted-" + name)):
            with self.subTest(target=target(SWAP_NAMES[0])):
                self.plant_links(SWAP_NAMES, target)
                pane = self.open_book()
                for _ in range(ORDER.index("Ran")):
                    pane.send_keys("Down")
                pane.wait_for("►  Ran")
                pane.send_keys("Enter")
                self.back_in_menu(pane, "Ran")
                self.assertNotIn("Run this program", pane.text())
                pane.send_keys("Escape")
                self.assertEqual(pane.wait_exit(), 0)
                self.assertFalse(os.path.exists(self.path("ran.txt")))
                self.assertEqual([f for f in os.listdir(self.dir) if f.startswith("planted-")], [])
                with open(self.victim) as f:
                    self.assertEqual(f.read(), "keep me\n")
                pane.close()

    def test_symlinks_at_eight_swap_file_names(self):
        # The ninth name is free: the swap file takes it and the links stay as they were.
        self.plant_links(SWAP_NAMES[:8], lambda name: self.victim)
        pane = self.open_book()
        self.run_chapter(pane, "Swap")
        self.back_in_menu(pane, "Swap")
        with open(self.path("seen.txt")) as f:
            self.assertIn(SWAP_NAMES[8], f.read().split())
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(sorted(os.listdir(self.tmp)), SWAP_NAMES[:8])
        with open(self.victim) as f:
            self.assertEqual(f.read(), "keep me\n")

    def test_command_line_is_shown_and_run_up_to_its_line_end(self):
        # The PC's line-feed glyph in a chapter's command is a line end: the shell would run
        # what follows it as a command the question shows only as a glyph.
        shown, hidden = HOSTILE.split("◙")
        pane = self.open_book()
        self.run_chapter(pane, "Hostile", answer=None)
        text = pane.text()
        self.assertIn(f"║ {shown} ", text)
        self.assertNotIn("echo four", text)
        pane.send_keys("y")
        self.back_in_menu(pane, "Hostile")
        self.assertFalse(os.path.exists(self.path("hostile.txt")))
        self.quit(pane)

if __name__ == "__main__":
    main()
