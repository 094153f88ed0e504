"""A terminal larger than 80x25: the screen centred over margins in the terminal's own
colours, scrolling that leaves the margins alone, presses translated to the screen's cells
(a press in the margin is a press nowhere), and a resize that centres the screen again."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import MENU_HINT, PACK, READER  # noqa: E402
from test_reader_keys import CLICK_APART, BookTest, click  # noqa: E402


def margins_plain(pane, ox, oy):
    """Whether every cell outside the 80x25 screen at (ox, oy) is a blank in the terminal's
    default colours."""
    for r, row in enumerate(pane.cells()):
        for c, cell in enumerate(row):
            if ox <= c < ox + 80 and oy <= r < oy + 25:
                continue
            if cell.ch.strip() or cell.bg is not None:
                return False
    return True


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class LargeTerminalTest(BookTest):
    def test_centred_scrolled_clicked_and_resized(self):
        pane = self.start([self.book], cwd=self.dir, cols=100, rows=31)
        ox, oy = 10, 3
        pane.wait_for(MENU_HINT)
        lines = pane.lines()
        self.assertEqual(lines[oy + 24][ox + 16:ox + 63], " ↑↓ to scroll.  Enter to Choose.  Esc to Quit. ")
        self.assertTrue(margins_plain(pane, ox, oy))

        # A press on the entry "Long", moved by the origin, opens it.
        row, col = pane.find("Long")
        click(pane, col + 1, row + 1)
        pane.wait_for("Top= 1/100")
        self.assertTrue(pane.lines()[oy].startswith(" " * ox + "line 1"), pane.lines()[oy])
        # Scrolling a line at a time and by screens leaves the margins as they were.
        for keys, top in ((["Down"], "2/100"), (["j", "j"], "4/100"), (["PgDn"], "28/100"), (["Up"], "27/100")):
            pane.send_keys(*keys)
            pane.wait_for(f"Top= {top} ")
            self.assertTrue(pane.lines()[oy].startswith(" " * ox + f"line {top.split('/')[0]}"))
            self.assertTrue(margins_plain(pane, ox, oy), keys)

        # Resized: centred again, and redrawn.
        pane.resize(120, 35)
        ox, oy = 20, 5
        pane.wait_until(lambda: pane.lines()[oy].startswith(" " * ox + "line 27"), "the screen centred again")
        pane.wait_for("Top= 27/100")
        self.assertTrue(margins_plain(pane, ox, oy))
        pane.send_keys("q")
        pane.wait_for(MENU_HINT)
        # A press in the margin is a press nowhere: the entry under the bar opens ("Long").
        pane.send_keys("Down")
        pane.wait_for("►  Third")
        pane.send_keys("Up")
        pane.wait_for("►  Long")
        row, col = pane.find("Third")
        time.sleep(CLICK_APART)
        click(pane, 3, row + 1)
        # Long was left at line 27 above.
        pane.wait_for("Resume (y/n) ?")
        pane.send_keys("y")
        pane.wait_for("Top= 27/100")
        pane.send_keys("q")
        pane.wait_for(MENU_HINT)

        # Exactly 80x25: the screen at the top left, as always.
        pane.resize(80, 25)
        pane.wait_until(lambda: pane.lines()[24][16:63] == " ↑↓ to scroll.  Enter to Choose.  Esc to Quit. ",
                        "the menu at the top left")
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)

    def test_a_hypertext_word_clicked_through_the_margin(self):
        pane = self.start([self.book], cwd=self.dir, cols=90, rows=27)
        pane.wait_for(MENU_HINT)
        pane.send_keys("Enter")
        pane.wait_for("see  alpha  here")
        row, col = pane.find("alpha")
        self.assertEqual(col, 5 + 5)  # the origin's 5 columns before the screen's own
        click(pane, col + 1, row + 1)
        pane.wait_for("The first letter.")


if __name__ == "__main__":
    main()
