"""Screen updates on a real terminal: after every scrolling key the text rows show exactly
the chapter's lines from the top line, in their colours, a line of scrolling costs a line, and
keys that arrive together show the screen the last of them leaves, once."""

import os
import random
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, colour_rgb, main  # noqa: E402
from hostile_books import PACK, READER, build_book  # noqa: E402

LINE_COUNT = 120
LAST_TOP = LINE_COUNT - 23

# Two schemes: status colours that are the text colours swapped, and unrelated ones.
SCHEMES = {
    "pc": dict(text_fg="light-grey", text_bg="black", emphasis_fg="yellow", status_fg="black",
               status_bg="light-grey"),
    "book": dict(text_fg="white", text_bg="blue", emphasis_fg="light-green", status_fg="black",
                 status_bg="cyan"),
}
VGA = {"black": (0, 0, 0), "blue": (0, 0, 170), "cyan": (0, 170, 170), "light-grey": (170, 170, 170),
       "white": (255, 255, 255), "yellow": (255, 255, 85), "light-green": (85, 255, 85)}

WORDS = "leaf folio quire spine letter word table figure note margin index paper ink press".split()


def chapter_lines(seed=11):
    """Numbered lines of differing length; every third one has an emphasised word, so its
    row ends in blanks drawn after an emphasis."""
    rng = random.Random(seed)
    lines = []
    for n in range(1, LINE_COUNT + 1):
        words = [f"{n:03d}"] + [rng.choice(WORDS) for _ in range(rng.randint(2, 12))]
        if n % 3 == 0:
            words[1] = f"`{words[1]}`"
        lines.append(" ".join(words))
    return lines


def book_of(directory, lines, scheme):
    fields = "".join(f'{key} = "{value}"\n' for key, value in scheme.items())
    manifest = '[[chapter]]\ntitle = "Only"\nfile = "text.txt"\npositions_enabled = false\n' + fields
    return build_book(directory, manifest, {"text.txt": "\n".join(lines) + "\n"}, name="BOOK")


def near(rgb, want):
    """The nearest colour of xterm's 256 to a VGA colour is within a few steps of it."""
    return rgb is not None and all(abs(a - b) <= 12 for a, b in zip(rgb, want))


def next_top(top, key):
    moved = {"Down": top + 1, "Up": top - 1, "PgDn": top + 24, "PgUp": max(1, top - 24),
             "Home": 1, "End": LAST_TOP}[key]
    return min(max(moved, 1), LAST_TOP)


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class ScreenUpdateTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-updates-")
        self.lines = chapter_lines()

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def expected_rows(self, top):
        return [self.lines[n - 1].replace("`", "") for n in range(top, top + 24)]

    def wait_screen(self, pane, top):
        want = self.expected_rows(top)
        field = f"{top}/{LINE_COUNT} "

        def shown():
            lines = pane.lines()
            return ([line.rstrip() for line in lines[:24]] == want and lines[24][6:6 + len(field)] == field
                    and lines)
        return pane.wait_until(shown, f"lines {top}.. on the screen")

    def check_colours(self, pane, top, scheme):
        cells = pane.cells()
        text_fg, text_bg = VGA[scheme["text_fg"]], VGA[scheme["text_bg"]]
        for row in range(24):
            n = top + row
            first = cells[row][0]  # the digit that starts every line
            self.assertTrue(near(colour_rgb(first.fg), text_fg) and near(colour_rgb(first.bg), text_bg), (n, first))
            last = cells[row][-1]  # tmux leaves out erased blanks: the line's last character
            self.assertTrue(near(colour_rgb(last.bg), text_bg), (n, last))
            if n % 3 == 0:
                emphasised = cells[row][4]
                self.assertTrue(near(colour_rgb(emphasised.fg), VGA[scheme["emphasis_fg"]]), (n, emphasised))
        status = cells[24][7]
        self.assertTrue(near(colour_rgb(status.fg), VGA[scheme["status_fg"]]), status)
        self.assertTrue(near(colour_rgb(status.bg), VGA[scheme["status_bg"]]), status)

    def test_every_key_leaves_exactly_the_right_screen(self):
        rng = random.Random(5)
        keys = ["Down"] * 3 + ["Up"] * 2 + ["PgDn", "Down", "PgUp", "End", "Up", "Up", "Down", "Home", "Up"]
        keys += [rng.choice(["Down", "Down", "Down", "Up", "Up", "PgDn", "PgUp", "End", "Home"]) for _ in range(40)]
        for name, scheme in SCHEMES.items():
            with self.subTest(scheme=name):
                directory = os.path.join(self.dir, name)
                os.makedirs(directory)
                book = book_of(directory, self.lines, scheme)
                pane = self.start([book], cwd=directory)
                top = 1
                self.wait_screen(pane, top)
                self.check_colours(pane, top, scheme)
                for step, key in enumerate(keys):
                    pane.send_keys(key)
                    top = next_top(top, key)
                    self.wait_screen(pane, top)
                    if step % 7 == 0:
                        self.check_colours(pane, top, scheme)
                pane.send_keys("q")
                self.assertEqual(pane.wait_exit(), 0)

    def test_one_line_down_costs_a_line_not_a_screen(self):
        book = book_of(self.dir, self.lines, SCHEMES["book"])
        pane = self.start([book], cwd=self.dir, record_output=True)
        self.wait_screen(pane, 1)
        before = pane.settled_output_bytes()
        for top in range(2, 12):
            pane.send_keys("Down")
            self.wait_screen(pane, top)
        per_line = (pane.settled_output_bytes() - before) / 10
        longest = max(len(line) for line in self.lines)
        sys.stderr.write(f"\nbytes for one line down: {per_line:.1f}\n")
        # The new line, the line feed that scrolls the text rows and the changed digits;
        # drawing the 24 rows again would take more than 1000.
        self.assertLess(per_line, longest + 60)
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)

    def test_a_burst_of_keys_shows_its_last_screen_only(self):
        book = book_of(self.dir, self.lines, SCHEMES["book"])
        pane = self.start([book], cwd=self.dir, record_output=True)
        self.wait_screen(pane, 1)
        before = pane.settled_output_bytes()
        pane.send_keys("PgDn")
        self.wait_screen(pane, 25)
        page = pane.settled_output_bytes() - before
        pane.send_keys("PgUp")
        self.wait_screen(pane, 1)
        before = pane.settled_output_bytes()
        # 41 keys in one write, each turning a page: read together, they show the last page
        # once instead of a page each, which a slow link would go on scrolling long after.
        pane.send_bytes(b"\x1b[6~\x1b[5~" * 20 + b"\x1b[6~")
        self.wait_screen(pane, 25)
        burst = pane.settled_output_bytes() - before
        sys.stderr.write(f"\nbytes for a page: {page}, for a burst of 41 page keys: {burst}\n")
        self.assertLess(burst, 3 * page)
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)


if __name__ == "__main__":
    main()
