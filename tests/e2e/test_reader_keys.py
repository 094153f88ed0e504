"""The keys readers of other pagers know, in a terminal: Space and b, j and k, / and ? with
their notes, Enter repeating a search, and ] and [ between the chapters of the menu; and the
left button where the pointer is: on a menu entry, a hypertext word, an entry of the word
list, and elsewhere; a double click, the middle button, and a press whose report comes cut
in two or only in part."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import MENU_HINT, PACK, READER, build_book, manifest  # noqa: E402


def long_text():
    lines = [f"line {n}" for n in range(1, 101)]
    lines[29] = "line 30 holds the key"
    lines[59] = "line 60 holds the KEY too"
    return "\n".join(lines) + "\n"


# One row per key: what is sent in the chapter "Long", then the position field and the text
# from column 18 of the status row that must follow (None: the key names as usual).
KEY_ROWS = [
    ("Space pages down", ["Space"], "25/100", None),
    ("b pages up", ["b"], "1/100", None),
    ("j moves a line down", ["j"], "2/100", None),
    ("k moves a line up", ["k"], "1/100", None),
    ("/ searches forward", ["/", "key", "Enter"], "30/100", None),
    ("Enter alone at / repeats it", ["/", "Enter"], "60/100", None),
    ("past the end it wraps and says so", ["/", "Enter"], "30/100", "Search wrapped"),
    ("the next key clears the note", ["j"], "31/100", None),
    ("? searches backward", ["?", "key", "Enter"], "30/100", None),
    ("nothing found says so and stays", ["/", "absent", "Enter"], "30/100", "Not found"),
    ("F still finds from line 1", ["f", "key", "Enter"], "30/100", None),
    ("N still finds the next without wrapping", ["n"], "60/100", None),
]


class BookTest(PaneTest):
    """Three chapters, the first with two defined words, the second of 100 lines."""

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-keys-")
        files = {"first.txt": "the first chapter\nsee |alpha| here\nand |beta| too\n", "long.txt": long_text(),
                 "third.txt": "the third chapter\n",
                 "defs.txt": "== alpha\nThe first letter.\n\n== beta\nThe second letter.\n"}
        chapters = [("First", "first.txt"), ("Long", "long.txt"), ("Third", "third.txt")]
        self.book = build_book(self.dir, manifest(chapters, definitions="defs.txt"), files)

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)



@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class ReaderKeysTest(BookTest):
    def send(self, pane, keys):
        for k in keys:
            if len(k) > 1 and k[0].isupper():
                pane.send_keys(k)
            else:
                pane.send_literal(k)
            if k in ("/", "?", "f"):
                pane.wait_for("Find " + {"f": ":"}.get(k, k))

    def open_long(self, pane):
        pane.wait_for(MENU_HINT)
        pane.send_keys("Down", "Enter")
        pane.wait_for("Top= 1/100")

    def test_key_table(self):
        pane = self.start([self.book], cwd=self.dir)
        self.open_long(pane)
        names = pane.lines()[24][17:]
        for name, keys, field, note in KEY_ROWS:
            with self.subTest(name):
                self.send(pane, keys)
                # tmux drops the blanks at the end of a row.
                expected = note or names
                pane.wait_until(lambda: pane.lines()[24][6:6 + len(field) + 1] == field + " "
                                and pane.lines()[24][17:].rstrip() == expected.rstrip(), f"{field} and {expected!r}")
                top = field.split("/")[0]
                self.assertTrue(pane.lines()[0].startswith(f"line {top}"), pane.lines()[0])
        pane.send_keys("q")
        pane.wait_for(MENU_HINT)
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)

    def test_brackets_step_through_the_menus_chapters(self):
        pane = self.start([self.book], cwd=self.dir)
        self.open_long(pane)
        steps = [("]", "the third chapter"), ("]", "the third chapter"), ("[", "line 1"),
                 ("[", "the first chapter"), ("[", "the first chapter"), ("]", "line 1")]
        for key, first_line in steps:
            with self.subTest(key=key, shows=first_line):
                pane.send_literal(key)
                pane.wait_keys_taken()
                pane.wait_until(lambda: pane.lines()[0].startswith(first_line) and "Top= 1/" in pane.lines()[24],
                                first_line)
        # Back in the menu, the bar is on the chapter left last.
        pane.send_keys("q")
        pane.wait_for("►  Long")
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)

    def test_brackets_do_nothing_in_a_chapter_named_on_the_command_line(self):
        pane = self.start([self.book, "2"], cwd=self.dir)
        pane.wait_for("Top= 1/100")
        pane.send_literal("][")
        pane.wait_keys_taken()
        self.assertTrue(pane.lines()[0].startswith("line 1"))
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)


# More than this after a press of a button, a press of it is a click of its own, not the
# second of a double click; the tests here are quicker than a hand.
CLICK_APART = 0.2


def click(pane, col, row):
    """A left press and release at the 1-based cell, as xterm reports it in SGR mode."""
    pane.send_literal(f"\x1b[<0;{col};{row}M\x1b[<0;{col};{row}m")


def double_click(pane, col, row, button=0):
    """Two presses and releases of `button` (0 left, 2 right) sent at once."""
    pane.send_literal(f"\x1b[<{button};{col};{row}M\x1b[<{button};{col};{row}m" * 2)


def middle_click(pane, col, row):
    """A press and release of the middle button at the 1-based cell."""
    pane.send_literal(f"\x1b[<1;{col};{row}M\x1b[<1;{col};{row}m")


def click_on(pane, text, offset=0, rows_below=0):
    """A click on the first character of `text` where the pane first shows it, `offset`
    columns to the right and `rows_below` rows down."""
    row, col = pane.find(text)
    click(pane, col + 1 + offset, row + 1 + rows_below)


# One row per place: (name, keys from the menu, where to click: a text shown and a column
# offset from it, or a 1-based cell, and the text that must show afterwards).
MOUSE_ROWS = [
    ("an entry of the menu opens it", [], ("Third", 0), "the third chapter"),
    ("the menu's frame opens the entry under the bar", ["Down"], ("Third", -4), "Top= 1/100"),
    ("beside the menu, the entry under the bar", ["Down"], (1, 1), "Top= 1/100"),
    ("a hypertext word opens its definition", ["Enter"], ("alpha", 0), "The first letter."),
    ("a word's blank after it too", ["Enter"], ("beta", 4), "The second letter."),
    ("an entry of the word list opens its definition", ["Enter", "h"], ("►  alpha", 3, 1), "The second letter."),
]


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class MouseTest(BookTest):
    def test_mouse_table(self):
        for name, keys, where, shown in MOUSE_ROWS:
            with self.subTest(name):
                pane = self.start([self.book], cwd=self.dir)
                pane.wait_for(MENU_HINT)
                for k in keys:
                    pane.send_keys(k)
                    pane.wait_keys_taken()
                if "h" in keys:
                    pane.wait_for("►  alpha")
                if isinstance(where[0], str):
                    click_on(pane, *where)
                else:
                    click(pane, *where)
                pane.wait_for(shown)

    def test_click_beside_a_word_does_nothing_in_a_chapter(self):
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for(MENU_HINT)
        pane.send_keys("Enter")
        pane.wait_for("see  alpha  here")
        before = pane.text()
        for offset in (-2, 6):
            time.sleep(CLICK_APART)
            click_on(pane, "alpha", offset)
            pane.wait_keys_taken()
            self.assertEqual(pane.text(), before)
        pane.send_keys("q")
        pane.wait_for(MENU_HINT)

    def test_the_middle_button_closes_windows_and_does_nothing_else(self):
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for(MENU_HINT)
        # On an entry of the menu and on a word of the chapter it chooses nothing.
        for where, shown in (("Third", MENU_HINT), ("alpha", "see  alpha  here")):
            with self.subTest(where):
                if where == "alpha":
                    pane.send_keys("Enter")
                    pane.wait_for(shown)
                before = pane.text()
                row, col = pane.find(where)
                middle_click(pane, col + 1, row + 1)
                pane.wait_keys_taken()
                self.assertEqual(pane.text(), before)
        # The help window and a definition close on it, as on any key.
        for opener, shown in (("F1", "Find in the Book"), ("alpha", "The first letter.")):
            with self.subTest(opener):
                if opener == "alpha":
                    click_on(pane, "alpha")
                else:
                    pane.send_keys(opener)
                pane.wait_for(shown)
                middle_click(pane, 40, 12)
                pane.wait_gone(shown)
                self.assertEqual(pane.text(), before)
        pane.send_keys("q")
        pane.wait_for(MENU_HINT)
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)

    def test_a_double_click_acts_once(self):
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for(MENU_HINT)
        pane.send_keys("Enter")
        pane.wait_for("see  alpha  here")
        # On an entry of the word list: the definition opens and stays.
        pane.send_keys("h")
        pane.wait_for("►  alpha")
        row, col = pane.find("►  alpha")
        double_click(pane, col + 4, row + 1)
        pane.wait_for("The first letter.")
        pane.wait_keys_taken()
        self.assertIn("The first letter.", pane.text())
        pane.send_keys("Escape")
        pane.wait_gone("The first letter.")
        pane.send_keys("Escape")
        pane.wait_gone("►  alpha")
        # The right button in a chapter: it leaves the chapter, and the menu stays.
        double_click(pane, 40, 12, button=2)
        pane.wait_for(MENU_HINT)
        pane.wait_keys_taken()
        self.assertIn(MENU_HINT, pane.text())
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)

    def test_a_report_cut_in_two_is_one_press(self):
        # Its rest comes later than a lone Esc's delay: no Esc leaves the chapter, nothing is
        # typed, the press opens the word, in SGR reports and in the older form.
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for(MENU_HINT)
        pane.send_keys("Enter")
        pane.wait_for("see  alpha  here")
        for word, shown in (("alpha", "The first letter."), ("beta", "The second letter.")):
            with self.subTest(word):
                row, col = pane.find(word)
                if word == "alpha":
                    start, rest = f"\x1b[<0;{col + 1}", f";{row + 1}M\x1b[<0;{col + 1};{row + 1}m"
                else:
                    start, rest = "\x1b[M", " " + chr(33 + col) + chr(33 + row)
                time.sleep(CLICK_APART)
                pane.send_literal(start)
                time.sleep(0.15)
                pane.send_literal(rest)
                pane.wait_for(shown)
                pane.send_keys("Escape")
                pane.wait_gone(shown)
        # A start whose rest never comes is dropped, and the next key is that key.
        pane.send_literal("\x1b[<0;1")
        time.sleep(0.7)
        pane.send_keys("F1")
        pane.wait_for("Find in the Book")
        self.assertIn("see  alpha  here", pane.text())


if __name__ == "__main__":
    main()
