"""Find in book (Alt-F) on the real reader: the guide and a small book with hits in three
chapters, one of them inside markup, and a text that no chapter holds."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main, program_path  # noqa: E402

READER = program_path("OCTAVO_READER")
PACK = program_path("OCTAVO_PACK")
GUIDE = program_path("OCTAVO_GUIDE")

BAR = "\u25ba"  # the bar's left marker
MANIFEST = """
[book]
title_lines = ["Lamps", "", ""]
[chapter_defaults]
positions_enabled = false
[[chapter]]
title = "Alpha"
file = "alpha.txt"
[[chapter]]
title = "Runs"
file = "runs.txt"
[[chapter]]
title = "Beta"
file = "beta.txt"
[[chapter]]
title = "Gamma"
file = "gamma.txt"
"""
TEXTS = {
    "alpha.txt": "nothing here\nthe lamp is lit\n",
    "runs.txt": "#!echo lamp\n",
    "beta.txt": "one\ntwo\na `la`mp post\nfour\n",
    "gamma.txt": "".join(f"gamma line {n}\n" for n in range(1, 30)) + "LAMP in capitals\n",
}


def highlighted(pane, row):
    """The run of cells on `row` whose background differs from the row's first cell."""
    cells = pane.cells()[row]
    if not cells:
        return ""
    base = cells[0].bg
    return "".join(c.ch for c in cells if c.bg != base)


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class FindInBookTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-find-")
        sources = os.path.join(self.dir, "src")
        os.mkdir(sources)
        with open(os.path.join(sources, "book.toml"), "w", encoding="utf-8") as f:
            f.write(MANIFEST)
        for name, text in TEXTS.items():
            with open(os.path.join(sources, name), "w", encoding="utf-8") as f:
                f.write(text)
        self.book = os.path.join(self.dir, "lamps")
        subprocess.run([PACK, "build", sources, "-o", self.book, "--reader", READER], check=True,
                       capture_output=True)

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def search(self, pane, text):
        pane.send_keys("M-f")
        # The prompt's row ends in blanks, which the pane's text leaves out.
        pane.wait_for("Find in book :")
        pane.send_literal(text)
        pane.send_keys("Enter")

    def test_hits_in_three_chapters_markup_inside_and_the_way_back(self):
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for("Alpha")
        menu = pane.text()
        self.search(pane, "LAMP")
        pane.wait_for("Gamma  LAMP in capitals")
        lines = pane.lines()
        entries = [line for line in lines if "Alpha  the lamp" in line or "Beta   a lamp post" in line
                   or "Gamma  LAMP in" in line]
        self.assertEqual(len(entries), 3, pane.text())  # the program chapter is not searched
        self.assertIn(BAR, entries[0])

        pane.send_keys("Down", "Enter")  # Beta line 3, "a `la`mp post"
        pane.wait_for("Top= 1/4")
        self.assertTrue(pane.lines()[2].startswith("a lamp post"))
        self.assertEqual(highlighted(pane, 2), "lamp")

        pane.send_keys("q")  # back to the list, the bar where it was
        pane.wait_for("Gamma  LAMP in capitals")
        self.assertIn(BAR, next(line for line in pane.lines() if "Beta   a lamp post" in line))
        pane.send_keys("Escape")  # back to the menu as it was
        pane.wait_gone("Gamma  LAMP in capitals")
        self.assertEqual(pane.text(), menu)

        self.search(pane, "dragon")
        pane.wait_for("Not found in this book.")
        pane.send_keys("Space")
        pane.wait_gone("Not found in this book.")
        self.assertEqual(pane.text(), menu)
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    @unittest.skipUnless(GUIDE, "the guide is not built")
    def test_the_guide_from_a_chapter_and_back_to_it(self):
        state = os.path.join(self.dir, "state")
        pane = self.start([GUIDE], cwd=self.dir, env={"XDG_STATE_HOME": state})
        pane.wait_for("Welcome to Octavo")
        pane.send_keys("Enter")
        pane.wait_for("Top= 1/")
        pane.send_keys("PgDn")
        pane.wait_for("Top= 24/")
        chapter = pane.text()
        self.search(pane, "Rebind")
        pane.wait_for(BAR)
        bar_row = next(r for r, line in enumerate(pane.lines()) if BAR in line)
        entry = pane.lines()[bar_row]
        pane.send_keys("Enter")
        pane.wait_gone(BAR)
        # The hit's line is on the screen with the match highlighted, whatever its case.
        rows = [r for r in range(24) if highlighted(pane, r).lower() == "rebind"]
        self.assertTrue(rows, pane.text())
        self.assertIn(pane.lines()[rows[0]].strip()[:20], entry)
        pane.send_keys("q")
        pane.wait_for(BAR)
        self.assertEqual(pane.lines()[bar_row], entry)
        pane.send_keys("Escape")
        pane.wait_until(lambda: pane.text() == chapter, "the chapter as the search left it")
        pane.send_keys("q")
        pane.wait_for("Welcome to Octavo")
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)


if __name__ == "__main__":
    main()
