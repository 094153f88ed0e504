"""The title screen, the chapter menu and hypertext definitions in a terminal, on the guide
book: a chapter opened from the menu, the menu back as it was left, the word list, a
definition window, and the chapter screen unchanged afterwards."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main, program_path  # noqa: E402

GUIDE = program_path("OCTAVO_GUIDE")

HINT = " ↑↓ to scroll.  Enter to Choose.  Esc to Quit. "
BAR_ON_HYPERTEXT = "►  Hypertext words"


@unittest.skipUnless(GUIDE, "the guide book is not built")
class MenuTest(PaneTest):
    def setUp(self):
        super().setUp()
        # The reading positions file lands in the current directory.
        self.dir = tempfile.mkdtemp(prefix="octavo-menus-")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def open_menu(self):
        pane = self.start([GUIDE], cwd=self.dir)
        pane.wait_for(HINT)
        return pane

    def open_hypertext_chapter(self, pane):
        pane.send_keys("Down", "Down", "Down")
        pane.wait_for(BAR_ON_HYPERTEXT)
        pane.send_keys("Enter")
        pane.wait_for("Top= 1/")
        pane.wait_for("Some words in a book are  hypertext  words.")

    def leave_chapter_and_menu(self, pane):
        pane.send_keys("q")
        pane.wait_for(BAR_ON_HYPERTEXT)
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_title_screen_menu_chapter_and_back(self):
        pane = self.open_menu()
        lines = pane.lines()
        # The key hint on the bottom row, columns 17 to 63.
        self.assertEqual(lines[24][16:63], HINT)
        # The title box at the top with its shadow, the list below it with the bar on 1.
        self.assertIn("║           O C T A V O           ║", lines[1])
        self.assertTrue(lines[1].rstrip("░").endswith("║█"))
        self.assertIn("►  Welcome to Octavo", lines[8])
        self.assertIn("   Hypertext words", lines[11])

        self.open_hypertext_chapter(pane)
        self.assertNotIn(HINT, pane.text())
        # Back in the menu: the same list with the bar where it was when chosen.
        pane.send_keys("q")
        pane.wait_for(BAR_ON_HYPERTEXT)
        back = pane.lines()
        self.assertEqual(back[1:8], lines[1:8])
        self.assertIn(BAR_ON_HYPERTEXT, back[11])
        self.assertIn("   Welcome to Octavo", back[8])
        self.assertEqual(back[24], lines[24])
        # A jump letter: W moves the bar to "Writing a book", after the bar.
        pane.send_keys("w")
        pane.wait_for("►  Writing a book")
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_hypertext_list_definition_and_back(self):
        pane = self.open_menu()
        self.open_hypertext_chapter(pane)
        chapter_screen = pane.text()

        pane.send_keys("h")
        pane.wait_for("►  hypertext ◄")
        self.assertIn("   pick list  ", pane.text())

        pane.send_keys("Enter")
        pane.wait_for("A hypertext word is shown in its own colours")
        pane.wait_for("╔═")
        pane.send_keys("x")
        pane.wait_gone("A hypertext word is shown in its own colours")
        # The list is back with the bar where it was; Down and Enter open the second word.
        pane.wait_for("►  hypertext ◄")
        pane.send_keys("Down", "Enter")
        pane.wait_for("The list that opens when H is pressed with")
        pane.send_keys("x")
        pane.wait_for("►  pick list ◄")

        pane.send_keys("Escape")
        pane.wait_until(lambda: pane.text() == chapter_screen, "the chapter screen as it was")
        self.leave_chapter_and_menu(pane)

    def test_bytes_written_for_the_menu(self):
        """Reports what the terminal receives for the title screen with the menu, for one
        move of the bar, and for the word list over a chapter."""
        pane = self.start([GUIDE], cwd=self.dir, record_output=True)
        pane.wait_for(HINT)
        first_screen = pane.settled_output_bytes()
        pane.send_keys("Down")
        pane.wait_for("►  Reading a chapter")
        one_down = pane.settled_output_bytes() - first_screen
        pane.send_keys("Down", "Down", "Enter")
        pane.wait_for("Some words in a book are  hypertext  words.")
        before_list = pane.settled_output_bytes()
        pane.send_keys("h")
        pane.wait_for("►  hypertext ◄")
        word_list = pane.settled_output_bytes() - before_list
        sys.stderr.write(f"\nbytes for the title screen and menu: {first_screen}; for one Down in the "
                         f"menu: {one_down}; for the word list: {word_list}\n")
        # The bar's old and new rows: two rows of at most 80 characters and their colours,
        # where the whole screen is thousands.
        self.assertLess(one_down, 2 * (80 + 20))
        pane.send_keys("Escape")
        pane.wait_gone("►  hypertext ◄")
        self.leave_chapter_and_menu(pane)


if __name__ == "__main__":
    main()
