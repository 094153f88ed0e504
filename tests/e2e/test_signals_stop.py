"""SIGTSTP in every modal state suspends the reader; fg continues it with the screen as it
was. Ctrl-Z while a child program runs stops the child and the reader together, and one fg
brings both back."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import MENU_HINT, PACK, PROGRAM_CHOSEN, READER, ModalBookTest  # noqa: E402


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class StopSignalTest(ModalBookTest):
    def suspend_and_continue(self, pane, stop):
        stop()
        pane.wait_for("Stopped")
        pane.send_literal("fg")
        pane.send_keys("Enter")

    def test_stop_and_continue_in_every_state(self):
        def stop_and_continue(state, pane):
            if state == "child program":
                self.suspend_and_continue(pane, lambda: pane.send_keys("C-z"))
                pane.wait_for(PROGRAM_CHOSEN)
                self.assertIn(MENU_HINT, pane.text())
            else:
                before = pane.lines()[:25]
                self.suspend_and_continue(pane, lambda: pane.signal(signal.SIGTSTP))
                pane.wait_until(lambda: pane.lines()[:25] == before, "the screen as it was")
            pane.signal(signal.SIGTERM)
            self.assertEqual(pane.wait_exit(), 128 + signal.SIGTERM)

        self.in_every_state(stop_and_continue, job_control=True)

    def test_a_stop_from_outside_gives_back_the_keys_after_fg(self):
        # SIGSTOP is not seen: the shell takes the terminal in its own modes, and on fg the
        # reader must take it again whole for its keys to work. The whole job is stopped, as
        # `kill -STOP %1` would.
        def stop_from_outside(state, pane):
            os.killpg(os.getpgid(pane.pid()), signal.SIGSTOP)
            pane.wait_for("Stopped")
            pane.send_literal("fg")
            pane.send_keys("Enter")
            pane.wait_for("Top= 1/43")
            pane.send_keys("End")
            pane.wait_for("Top= 20/43")
            pane.send_keys("Home")
            pane.wait_for("Top= 1/43")
            pane.signal(signal.SIGTERM)
            self.assertEqual(pane.wait_exit(), 128 + signal.SIGTERM)

        self.in_every_state(stop_from_outside, states=["viewer"], job_control=True)


if __name__ == "__main__":
    main()
