"""Chapter and definition bytes that form terminal escape sequences are drawn as glyphs and
never act on the terminal: no title set, no colours changed, no screen cleared."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import PACK, READER, build_book, manifest  # noqa: E402

# The source is UTF-8; each glyph stands for the control byte it has in the PC character
# set: ← is ESC (27), • is BEL (7), ¢ is 155 (CSI among the C1 codes), ¥ is 157 (OSC),
# ◙ is LF (10), ♪ is CR (13), ○ is TAB (9).
CHAPTER = [
    "←[31mRED←[0m plain",
    "←]0;PWNED• title",
    "←]2;OTHER←\\ title",
    "←[2J←[H cleared?",
    "←[?1049l←[?25h modes",
    "←c reset",
    "←[ unterminated",
    "¢31m ¥0;C1• codes",
    "◙♪○ line feed, return, tab",
    "a |Escape| word",
]
DEFINITION = ["←]0;DEFINED•←[41m", "¢2J ¥0;x•"]


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class HostileTextTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-hostile-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        files = {"one.txt": "\n".join(CHAPTER) + "\n",
                 "defs.txt": "== Escape\n" + "\n".join(DEFINITION) + "\n"}
        self.book = build_book(self.dir, manifest([("Hostile", "one.txt")], definitions="defs.txt"), files)

    def title(self, pane):
        return pane._tmux("display-message", "-p", "-t", "0", "#{pane_title}").strip()

    def test_escape_sequences_in_text_are_glyphs(self):
        pane = self.start([self.book], cwd=self.dir, record_output=True)
        pane.wait_for("Top= 1/")
        title = self.title(pane)
        lines = pane.lines()
        for n, text in enumerate(CHAPTER[:-1]):
            self.assertEqual(lines[n][:len(text)], text, f"row {n + 1}")
        self.assertEqual(lines[len(CHAPTER) - 1][:14], "a  Escape  wor"[:14])
        # Every character of the escape rows is in the chapter's own colours.
        cells = pane.cells()
        plain = cells[0][len("←[31mRED←[0m ")]
        for n in range(len(CHAPTER) - 1):
            for cell in cells[n][:len(CHAPTER[n])]:
                self.assertEqual((cell.fg, cell.bg), (plain.fg, plain.bg), f"row {n + 1}: {cell}")

        pane.send_keys("h")
        pane.wait_for(DEFINITION[0])
        self.assertIn(DEFINITION[1], pane.text())
        pane.send_keys("Space")
        pane.wait_gone(DEFINITION[0])
        self.assertEqual(self.title(pane), title)
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())
        written = pane.output()
        for sequence in (b"\x1b]0;PWNED", b"\x1b]2;OTHER", b"\x1b]0;DEFINED", b"\x1bc", b"\x07"):
            self.assertNotIn(sequence, written)


if __name__ == "__main__":
    main()
