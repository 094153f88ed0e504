"""Only a key pressed once a question shows answers it: a y typed before the start-up
program's question, a paste of Enter and y in the menu onto a program chapter, and a paste
whose y arrives after the question shows all leave the program unrun. Each program leaves a
file behind if it runs."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import MENU_HINT, PACK, READER, build_book, manifest  # noqa: E402

QUESTION = "Run this program (y/n) ?"
RESUME = "Resume (y/n) ?"
PASTE_BEGIN = b"\x1b[200~"
PASTE_END = b"\x1b[201~"


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class TypeAheadTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-ahead-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        files = {"text.txt": "".join(f"line {n}\n" for n in range(1, 60)),
                 "program.txt": "#!echo ran > chapter-ran\n"}
        chapters = [("Text", "text.txt"), ("Program", "program.txt")]
        self.book = build_book(self.dir, manifest(chapters), files)
        self.startup_book = build_book(self.dir, manifest(
            chapters, header='startup_program = "echo ran > startup-ran"\n'), files, name="startup")

    def ran(self, name):
        return os.path.exists(os.path.join(self.dir, name))

    def leave(self, pane):
        pane.wait_for(MENU_HINT)
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def program_chapter_chosen(self):
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for(MENU_HINT)
        pane.send_keys("Down")
        pane.wait_for("►  Program")
        return pane

    def test_y_typed_before_the_start_up_question(self):
        # The reader starts only once the y is in the terminal's input.
        go = os.path.join(self.dir, "go")
        pane = self.start(["sh", "-c", 'while [ ! -e "$1" ]; do sleep 0.02; done; exec "$0"',
                           self.startup_book, go], cwd=self.dir)
        pane.pid()
        pane.send_keys("y")
        open(go, "w").close()
        pane.wait_for(QUESTION)
        pane.send_keys("n")
        self.leave(pane)
        self.assertFalse(self.ran("startup-ran"))

    def test_enter_and_y_pasted_in_the_menu(self):
        pane = self.program_chapter_chosen()
        pane.paste("\ry")
        pane.wait_for(QUESTION)
        pane.send_keys("n")
        self.leave(pane)
        self.assertFalse(self.ran("chapter-ran"))

    def test_y_of_a_paste_that_goes_on_after_the_question_shows(self):
        pane = self.program_chapter_chosen()
        pane.send_bytes(PASTE_BEGIN + b"\r")
        pane.wait_for(QUESTION)
        pane.send_bytes(b"y" + PASTE_END)
        pane.send_keys("n")
        self.leave(pane)
        self.assertFalse(self.ran("chapter-ran"))

    def test_a_key_pressed_after_the_question_still_answers_it(self):
        pane = self.program_chapter_chosen()
        pane.paste("\r")
        pane.wait_for(QUESTION)
        pane.send_keys("y")
        self.leave(pane)
        self.assertTrue(self.ran("chapter-ran"))

    def test_a_paste_whose_end_never_comes_is_over_after_a_quiet_while(self):
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for(MENU_HINT)
        pane.send_keys("Enter")
        pane.wait_for("Top= 1/")
        pane.send_keys("f")
        pane.wait_for("Find :")
        pane.send_bytes(PASTE_BEGIN + b"line 3")
        pane.wait_for("Find : line 3")
        pane.send_keys("Enter")  # pasted: it does not end the line
        pane.wait_keys_taken()
        self.assertIn("Find : line 3", pane.text())
        time.sleep(3.2)  # the terminal's input quiet longer than any paste is
        pane.send_keys("Enter")
        pane.wait_for("Top= 3/")
        pane.send_keys("Escape")
        self.leave(pane)

    def test_y_pasted_onto_the_resume_question(self):
        with open(self.book + ".BMK", "wb") as f:
            f.write(bytes([40, 0]) + bytes(498))  # chapter 1 was left at line 40
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for(MENU_HINT)
        pane.paste("\ry")
        pane.wait_for(RESUME)
        pane.send_keys("n")
        pane.wait_for("Top= 1/")
        pane.send_keys("Escape")
        self.leave(pane)


if __name__ == "__main__":
    main()
