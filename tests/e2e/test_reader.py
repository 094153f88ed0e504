"""The reader itself in a terminal: what a run without a book does, and how runs end."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main, program_path  # noqa: E402

READER = program_path("OCTAVO_READER")

ALTERNATE_SCREEN = b"\x1b[?1049h"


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


if __name__ == "__main__":
    main()
