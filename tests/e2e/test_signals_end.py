"""SIGTERM, SIGHUP and SIGQUIT in every modal state end the run at once with status
128 + the signal, no report and the terminal restored. During a child program the end comes
when the child is done; Ctrl-\\ typed then belongs to the child, as Ctrl-C does, while a
SIGQUIT sent by a process ends the reader as the others do."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import MENU_HINT, PACK, READER, ModalBookTest  # noqa: E402


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class TerminationSignalTest(ModalBookTest):
    def test_termination_signals_in_every_state(self):
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            def end(state, pane):
                pane.signal(signo)
                self.assertEqual(pane.wait_exit(), 128 + signo)
                self.assertNotIn("Abnormal exit", pane.text())

            with self.subTest(signal=signo.name):
                self.in_every_state(end)

    def test_ctrl_backslash_typed_during_a_program_is_the_programs(self):
        def end(state, pane):
            pane.send_keys("C-\\")
            pane.wait_for(MENU_HINT)
            pane.send_keys("Escape")
            self.assertEqual(pane.wait_exit(), 0)

        self.in_every_state(end, states=["child program"])


if __name__ == "__main__":
    main()
