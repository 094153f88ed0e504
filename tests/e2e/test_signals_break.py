"""SIGINT in every modal state is the break key: the report, a key, exit status 1. While a
child program runs the reader leaves the break to it, as a shell does."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import MENU_HINT, MODAL_STATES, PACK, READER, ModalBookTest, enter_state  # noqa: E402

BREAK = "Abnormal exit: - BREAK Key pressed."


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class BreakSignalTest(ModalBookTest):
    def test_sigint_in_every_state(self):
        for state in MODAL_STATES:
            with self.subTest(state=state):
                files = self.files()
                pane = self.start([self.book], cwd=self.dir)
                enter_state(pane, state)
                pane.signal(signal.SIGINT)
                if state == "child program":
                    pane.wait_for(MENU_HINT)
                    pane.send_keys("Escape")
                    self.assertEqual(pane.wait_exit(), 0)
                else:
                    pane.wait_for(BREAK)
                    pane.send_keys("Space")
                    self.assertEqual(pane.wait_exit(), 1)
                self.ends_clean(pane, files)
                pane.close()


if __name__ == "__main__":
    main()
