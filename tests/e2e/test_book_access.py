"""Books made by octavo-pack on the real reader: a one-chapter book opens at its text, and a
book with one changed byte in either summed range is refused with the warning window."""

import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import PACK, READER, build_book  # noqa: E402

MANIFEST = """
[[chapter]]
title = "Only"
file = "only.txt"
print_enabled = false
"""
TEXT = "The first line of the only chapter.\nA second line.\nAnd a third.\n"
WARNING = "has failed the self-verification test!!"


def ignored_header_size_byte(path):
    """The position of a high byte of the file size in a program header that the system
    does not look at (the table's own or the stack's), inside the first summed range."""
    with open(path, "rb") as f:
        header = f.read(64)
        phoff, = struct.unpack_from("<Q", header, 0x20)
        phentsize, phnum = struct.unpack_from("<HH", header, 0x36)
        for i in range(phnum):
            f.seek(phoff + i * phentsize)
            position = phoff + i * phentsize + 0x20 + 4
            if struct.unpack("<I", f.read(4))[0] in (6, 0x6474E551) and position < 512:  # PT_PHDR, PT_GNU_STACK
                return position
    raise AssertionError("the reader has no such program header in its first 512 bytes")


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class BookAccessTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-access-")
        self.book = build_book(self.dir, MANIFEST, {"only.txt": TEXT}, name="ONLY")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def changed_copy(self, name, position, book=None):
        with open(book or self.book, "rb") as f:
            data = bytearray(f.read())
        data[position % len(data)] ^= 0x55
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o755)
        return path

    def test_one_chapter_book_opens_at_its_first_line(self):
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for("The first line of the only chapter.")
        self.assertTrue(pane.lines()[0].startswith("The first line of the only chapter."))
        self.assertIn("Top= 1/3", pane.lines()[24])
        self.assertIn("-Scroll", pane.lines()[24])  # printing is off: the first status text
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_changed_bytes_in_either_range_show_the_warning_and_end_with_zero(self):
        size = os.path.getsize(self.book)
        cases = {
            # EI_PAD: an unused byte of the ELF identification, in the first range.
            "ELFPAD": 10,
            # The program still runs, but its image seems to end past the file (a size in
            # a program header that the system ignores) or cannot be read (the section
            # table said to lie past the end): no reason to skip the check.
            "PASTEND": ignored_header_size_byte(self.book),
            "NOTABLE": 0x2C,
            # A byte of the container just before the unsummed byte and the stored sum.
            "NEAREND": size - 7,
        }
        for name, position in cases.items():
            with self.subTest(byte=name):
                book = self.changed_copy(name, position)
                pane = self.start([book], cwd=self.dir)
                pane.wait_for(WARNING)
                screen = pane.text()
                self.assertIn(" WARNING!!! ", screen)
                self.assertIn(name + " " + WARNING, screen)
                self.assertIn("Please run your Anti-virus program to check your PC.", screen)
                pane.send_keys("Space")  # a key cuts the ten seconds short
                self.assertEqual(pane.wait_exit(), 0)
                self.assertEqual(pane.stty_after(), pane.stty_before())
                self.assertFalse(os.path.exists(os.path.join(self.dir, name + ".BMK")))

    def test_a_byte_between_the_ranges_is_not_checked(self):
        # A long chapter puts coded text well before the second range: a change there is
        # outside both ranges, so the check passes and the chapter opens.
        text = "".join(f"Line {i} of a longer chapter, to fill the coded text.\n" for i in range(200))
        long_book = build_book(self.dir, MANIFEST, {"only.txt": text}, name="LONG")
        size = os.path.getsize(long_book)
        book = self.changed_copy("MIDDLE", size - 2000, long_book)
        pane = self.start([book], cwd=self.dir)
        pane.wait_for("Top= 1/")
        self.assertNotIn(WARNING, pane.text())
        pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), 0)


if __name__ == "__main__":
    main()
