"""SIGTERM, SIGHUP and SIGQUIT in every modal state end the run at once with status
128 + the signal, no report and the terminal restored. During a child program the end comes
when the child is done; Ctrl-\\ (SIGQUIT) then belongs to the child, as SIGINT does."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import MENU_HINT, MODAL_STATES, PACK, READER, ModalBookTest, enter_state  # noqa: E402


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class TerminationSignalTest(ModalBookTest):
    def test_termination_signals_in_every_state(self):
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            for state in MODAL_STATES:
                with self.subTest(signal=signo.name, state=state):
                    files = self.files()
                    pane = self.start([self.book], cwd=self.dir)
                    enter_state(pane, state)
                    pane.signal(signo)
                    if state == "child program" and signo == signal.SIGQUIT:
                        pane.wait_for(MENU_HINT)
                        pane.send_keys("Escape")
                        self.assertEqual(pane.wait_exit(), 0)
                    else:
                        self.assertEqual(pane.wait_exit(), 128 + signo)
                        self.assertNotIn("Abnormal exit", pane.text())
                    self.ends_clean(pane, files)
                    pane.close()


if __name__ == "__main__":
    main()
