"""SIGINT in every modal state is the break key: the report, a key, exit status 1. While a
child program runs the reader leaves the break to it, as a shell does."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import MENU_HINT, PACK, READER, ModalBookTest  # noqa: E402

BREAK = "Abnormal exit: - BREAK Key pressed."


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class BreakSignalTest(ModalBookTest):
    def test_sigint_in_every_state(self):
        def interrupt(state, pane):
            pane.signal(signal.SIGINT)
            if state == "child program":
                pane.wait_for(MENU_HINT)
                pane.send_keys("Escape")
                self.assertEqual(pane.wait_exit(), 0)
            else:
                pane.wait_for(BREAK)
                pane.send_keys("Space")
                self.assertEqual(pane.wait_exit(), 1)

        self.in_every_state(interrupt)


if __name__ == "__main__":
    main()
