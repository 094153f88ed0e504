"""The chapter viewer in a terminal: scrolling, find with its highlight, go to line, the help
window, quitting, and the reading position kept for the next run."""

import os
import random
import sys
import tempfile
import shutil
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import PACK, READER, build_book  # noqa: E402

MANIFEST = """[[chapter]]
title = "Only"
file = "text.txt"
print_enabled = true
positions_enabled = true
text_fg = "light-grey"
text_bg = "blue"
emphasis_fg = "yellow"
link_fg = "white"
link_bg = "green"
status_fg = "black"
status_bg = "cyan"
"""

WORDS = ("reader chapter window status line screen column margin index paper ink press "
         "binding volume leaf folio quire spine letter word table figure note").split()


def prose_lines(count, seed=7):
    """Lines of differing words, so that neighbouring lines share little."""
    rng = random.Random(seed)
    lines = []
    for n in range(1, count + 1):
        words = [f"{n:03d}"]
        while len(" ".join(words)) < 70:
            words.append(rng.choice(WORDS))
        lines.append(" ".join(words)[:78])
    return lines


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class ViewerTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-viewer-")
        lines = prose_lines(100)
        lines[49] = "050 the `needle` sits here with a |link| beside it"
        self.book = build_book(self.dir, MANIFEST, {"text.txt": "\n".join(lines) + "\n"}, name="VIEWBOOK")
        self.positions = os.path.join(self.dir, "VIEWBOOK.BMK")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def status(self, pane):
        return pane.lines()[24]

    def wait_top(self, pane, field):
        pane.wait_until(lambda: self.status(pane)[6:6 + len(field) + 1] == field + " ",
                        f"the position field {field}")

    def test_scroll_find_go_to_help_quit_and_resume(self):
        pane = self.start([self.book], cwd=self.dir)
        self.wait_top(pane, "1/100")
        self.assertTrue(pane.lines()[0].startswith("001 "))
        self.assertEqual(self.status(pane)[:13], " Top= 1/100  ")

        pane.send_keys("Down")
        self.wait_top(pane, "2/100")
        self.assertTrue(pane.lines()[0].startswith("002 "))
        pane.send_keys("PgDn")
        self.wait_top(pane, "26/100")
        pane.send_keys("End")
        self.wait_top(pane, "77/100")
        self.assertTrue(pane.lines()[23].startswith("100 "))
        pane.send_keys("Home")
        self.wait_top(pane, "1/100")

        # Find: the hit's line on top, the match highlighted where the back-quote left no column.
        pane.send_keys("f")
        pane.wait_for("Find : ")
        pane.send_literal("NEEDLE")
        pane.send_keys("Enter")
        self.wait_top(pane, "50/100")
        top = pane.lines()[0]
        self.assertTrue(top.startswith("050 the needle sits here with a  link  beside it"), top)
        cells = pane.cells()[0]
        needle = [cells[c] for c in range(8, 14)]
        plain = cells[0]
        link = cells[33]
        for cell in needle:
            self.assertNotEqual((cell.fg, cell.bg), (plain.fg, plain.bg), cells)
            self.assertNotEqual(cell.bg, link.bg)
        self.assertNotEqual(link.bg, plain.bg)
        # The highlight lives for one redraw.
        pane.send_keys("Down")
        self.wait_top(pane, "51/100")
        pane.send_keys("Up")
        self.wait_top(pane, "50/100")
        highlight = (needle[0].fg, needle[0].bg)
        cells = pane.cells()[0]
        self.assertNotEqual((cells[8].fg, cells[8].bg), highlight)
        self.assertEqual(cells[8].bg, plain.bg)

        pane.send_keys("g")
        pane.wait_for("Line # ")
        pane.send_literal("10")
        pane.send_keys("Enter")
        self.wait_top(pane, "10/100")
        self.assertTrue(pane.lines()[0].startswith("010 "))

        pane.send_keys("F1")
        pane.wait_for("Print to Disk     -   Alt-D  [if enabled]")
        lines = pane.lines()
        self.assertEqual(lines[7][11:59], "Quit              -   Q Esc  or the right button")
        self.assertEqual(lines[18][11:34], "More Information  -   M")
        pane.send_keys("x")
        pane.wait_gone("More Information")
        self.assertTrue(pane.lines()[7].startswith("017 "))

        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)
        with open(self.positions, "rb") as f:
            stored = f.read()
        self.assertEqual(len(stored), 500)
        self.assertEqual(int.from_bytes(stored[0:2], "little", signed=True), 10)
        self.assertEqual(stored[2:], bytes(498))

        again = self.start([self.book], cwd=self.dir)
        again.wait_for("You have already started this Chapter. Resume (y/n) ?")
        again.send_keys("y")
        self.wait_top(again, "10/100")
        self.assertTrue(again.lines()[0].startswith("010 "))
        again.send_keys("Escape")
        self.assertEqual(again.wait_exit(), 0)

    def test_bytes_written_for_one_down(self):
        """Reports what the terminal receives for one line of scrolling and for the first
        screen: one Down sends the new line, not the screen."""
        pane = self.start([self.book], cwd=self.dir, record_output=True)
        self.wait_top(pane, "1/100")
        first_screen = pane.settled_output_bytes()
        pane.send_keys("Down")
        self.wait_top(pane, "2/100")
        one_down = pane.settled_output_bytes() - first_screen
        sys.stderr.write(f"\nbytes for the first screen: {first_screen}; for one Down: {one_down}\n")
        # The new line (at most 78 characters), the scroll and the status line's changed
        # digits; the 24 rows again would be well over 1000.
        self.assertLess(one_down, 78 + 60)
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)


if __name__ == "__main__":
    main()
