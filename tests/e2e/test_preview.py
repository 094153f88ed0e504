"""octavo-pack preview: a new book opened in the terminal from a temporary file, which is
gone when the reader ends, whether it is left, opened at a chapter or ended by a signal."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main, program_path  # noqa: E402

READER = program_path("OCTAVO_READER")
PACK = program_path("OCTAVO_PACK")


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class PreviewTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-preview-test-")
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        self.sources = os.path.join(self.dir, "mybook")
        subprocess.run([PACK, "new", self.sources], check=True, capture_output=True)

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def preview(self, *args):
        return self.start([PACK, "preview", self.sources, *args, "--reader", READER],
                          env={"TMPDIR": self.tmp}, cwd=self.dir)

    def previewed_books(self):
        return [os.path.join(d, f) for d, _, files in os.walk(self.tmp) for f in files]

    def test_opens_the_book_and_removes_it_when_left(self):
        pane = self.preview()
        pane.wait_for("A New Book")
        self.assertEqual([os.path.basename(b) for b in self.previewed_books()], ["mybook"])
        pane.send_keys("Escape")
        pane.wait_for("Welcome")                 # the chapter menu
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(os.listdir(self.tmp), [])
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_opens_a_chapter_when_given(self):
        pane = self.preview("2")
        pane.wait_for("How a chapter is marked up")
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(os.listdir(self.tmp), [])

    def test_a_termination_signal_ends_reader_and_preview_and_removes_the_book(self):
        pane = self.preview()
        pane.wait_for("A New Book")
        pane.signal(signal.SIGTERM)
        self.assertEqual(pane.wait_exit(), 128 + signal.SIGTERM)
        self.assertEqual(os.listdir(self.tmp), [])
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_a_book_with_problems_opens_nothing(self):
        with open(os.path.join(self.sources, "02-markup.txt"), "a", encoding="utf-8") as f:
            f.write("x" * 82 + "\n")
        pane = self.preview()
        self.assertEqual(pane.wait_exit(), 1)
        pane.wait_for("characters long (at most 81)")
        self.assertEqual(os.listdir(self.tmp), [])


if __name__ == "__main__":
    main()
