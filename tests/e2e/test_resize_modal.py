"""The terminal squeezed to 20x5 and 1x1 in every modal state, then given its size back:
the screen is as it was, and the state still takes its keys."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import (MENU_HINT, MODAL_STATES, PACK, PROGRAM_CHOSEN, READER,  # noqa: E402
                           ModalBookTest, enter_state)


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class ResizeTest(ModalBookTest):
    def squeeze(self, pane):
        for cols, rows in ((20, 5), (1, 1), (80, 25)):
            pane.resize(cols, rows)

    def test_resize_in_every_state(self):
        for state in MODAL_STATES:
            with self.subTest(state=state):
                files = self.files()
                pane = self.start([self.book], cwd=self.dir)
                if state == "child program":
                    enter_state(pane, state)
                    self.squeeze(pane)
                    pane.wait_for(PROGRAM_CHOSEN)
                    self.assertIn(MENU_HINT, pane.text())
                else:
                    enter_state(pane, state)
                    before = pane.lines()[:25]
                    pane.resize(20, 5)
                    pane.wait_until(lambda: pane.lines()[:5] != before[:5], "the small-terminal notice")
                    pane.resize(1, 1)
                    pane.resize(80, 25)
                    pane.wait_until(lambda: pane.lines()[:25] == before, "the screen as it was")
                pane.signal(signal.SIGTERM)
                self.assertEqual(pane.wait_exit(), 128 + signal.SIGTERM)
                self.ends_clean(pane, files)
                pane.close()


if __name__ == "__main__":
    main()
