"""The terminal squeezed to 20x5 and 1x1 in every modal state, then given its size back:
the screen is as it was, and the state still takes its keys."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import (MENU_HINT, PACK, PROGRAM_CHOSEN, READER,  # noqa: E402
                           ModalBookTest)


def shows_small_notice(pane, cols, rows):
    """The reader's notice for a terminal of cols x rows, wrapped over the rows there are."""
    return f"(now {cols}x{rows})" in pane.text().replace("\n", "")


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class ResizeTest(ModalBookTest):
    def test_resize_in_every_state(self):
        def squeeze(state, pane):
            if state == "child program":
                # The program has the terminal: the reader redraws once it is back.
                for cols, rows in ((20, 5), (1, 1), (80, 25)):
                    pane.resize(cols, rows)
                pane.wait_for(PROGRAM_CHOSEN)
                self.assertIn(MENU_HINT, pane.text())
            else:
                before = pane.lines()[:25]
                pane.resize(20, 5)
                pane.wait_until(lambda: shows_small_notice(pane, 20, 5), "the small-terminal notice")
                pane.resize(1, 1)
                pane.resize(80, 25)
                pane.wait_until(lambda: pane.lines()[:25] == before, "the screen as it was")
            pane.signal(signal.SIGTERM)
            self.assertEqual(pane.wait_exit(), 128 + signal.SIGTERM)

        self.in_every_state(squeeze)

    def test_resize_while_a_spooler_takes_its_time(self):
        # The wait on a printer lasts up to half a minute; a resize meanwhile shows at once.
        pane = self.start([self.book], cwd=self.dir, env={"LPT1": "|sleep 20; cat > /dev/null"})
        pane.wait_for(MENU_HINT)
        pane.send_keys("Enter")
        pane.send_keys("M-p")
        pane.wait_for("Printing..")
        pane.resize(20, 5)
        pane.wait_until(lambda: shows_small_notice(pane, 20, 5), "the small-terminal notice", timeout=3)
        pane.resize(80, 25)
        pane.wait_until(lambda: "Printing.." in pane.text() and not shows_small_notice(pane, 20, 5),
                        "the screen back at its size", timeout=3)
        pane.signal(signal.SIGTERM)
        self.assertEqual(pane.wait_exit(), 128 + signal.SIGTERM)
        pane.close()


if __name__ == "__main__":
    main()
