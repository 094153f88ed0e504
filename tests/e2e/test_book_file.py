"""The bare reader given a book file: one bound to a reader, a DOS book (made here as a DOS
program would carry it), a damaged one, and files that hold no book."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main, program_path  # noqa: E402

READER = program_path("OCTAVO_READER")
PACK = program_path("OCTAVO_PACK")

MANIFEST = """
[book]
title_lines = ["An Old Book", "", ""]
[[chapter]]
title = "First part"
file = "one.txt"
positions_enabled = true
[[chapter]]
title = "Second part"
file = "two.txt"
positions_enabled = true
"""
WARNING = "has failed the self-verification test!!"


def program_sum(body):
    """The sum a program file of body + 4 bytes stores in those 4 bytes."""
    size = len(body) + 4
    return (sum(body[:512]) + sum(body[size - 517:size - 5])) & 0xFFFFFFFF


def elf_image_length(program):
    """Where the reader's ELF image ends in a program file: the largest end among its header,
    program header table, segments, section table and sections, as the reader finds it."""
    phoff, shoff = struct.unpack_from("<QQ", program, 0x20)
    ehsize, phentsize, phnum, shentsize, shnum = struct.unpack_from("<HHHHH", program, 0x34)
    end = max(ehsize, 64)
    if phoff and phnum:
        end = max(end, phoff + phnum * phentsize)
        for i in range(phnum):
            offset, _, _, filesz = struct.unpack_from("<QQQQ", program, phoff + i * phentsize + 8)
            end = max(end, offset + filesz)
    if shoff:
        end = max(end, shoff + shnum * shentsize)
        for i in range(shnum):
            kind = struct.unpack_from("<I", program, shoff + i * shentsize + 4)[0]
            offset, size = struct.unpack_from("<QQ", program, shoff + i * shentsize + 24)
            if kind not in (0, 8):  # none, or no bits in the file
                end = max(end, offset + size)
    return end


def dos_book(bound, reader_length, image_length=3000):
    """The container of a bound book moved behind a made-up DOS program of image_length
    bytes (its MZ header says so), every absolute offset moved with it, and a new sum."""
    container = bytearray(bound[reader_length:-4])
    shift = image_length - reader_length

    def move(at):
        value = struct.unpack_from("<I", container, at)[0]
        if value:
            struct.pack_into("<I", container, at, value + shift)

    count = container[0]
    move(1)
    move(5)
    if count == 1:
        move(9 + 66)
    else:
        table = struct.unpack_from("<I", container, 9)[0] - reader_length
        move(9)
        for i in range(count):
            move(table + i * 81 + 66)
    image = bytearray(b"\x90" * image_length)
    image[0:6] = b"MZ" + struct.pack("<HH", image_length % 512, (image_length + 511) // 512)
    body = bytes(image) + bytes(container)
    return body + struct.pack("<I", program_sum(body))


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class BookFileTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-file-")
        sources = os.path.join(self.dir, "src")
        os.mkdir(sources)
        with open(os.path.join(sources, "book.toml"), "w", encoding="utf-8") as f:
            f.write(MANIFEST)
        for name, text in {"one.txt": "Text of the first part.\n", "two.txt": "Text of the second part.\n"}.items():
            with open(os.path.join(sources, name), "w", encoding="utf-8") as f:
                f.write(text)
        self.bound = os.path.join(self.dir, "bound-book")
        subprocess.run([PACK, "build", sources, "-o", self.bound, "--reader", READER], check=True,
                       capture_output=True)
        with open(self.bound, "rb") as f:
            bound = f.read()
        self.dos = self.write("OLDBOOK.EXE", dos_book(bound, elf_image_length(bound)))

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_bound_and_dos_books_open_with_their_chapter_and_positions(self):
        for path, positions in ((self.bound, "bound-bo.BMK"), (self.dos, "OLDBOOK.BMK")):
            with self.subTest(book=os.path.basename(path)):
                pane = self.start([READER, path], cwd=self.dir)
                pane.wait_for("An Old Book")
                pane.send_keys("Down", "Enter")
                pane.wait_for("Text of the second part.")
                pane.send_keys("q")
                pane.wait_for("An Old Book")
                pane.send_keys("Escape")
                self.assertEqual(pane.wait_exit(), 0)
                self.assertEqual(pane.stty_after(), pane.stty_before())
                self.assertEqual(os.path.getsize(os.path.join(self.dir, positions)), 500)
                # CHAPTER opens that chapter directly and the book ends with it.
                pane = self.start([READER, path, "2"], cwd=self.dir)
                pane.wait_for("Text of the second part.")
                pane.send_keys("q")
                self.assertEqual(pane.wait_exit(), 0)

    def test_damaged_book_shows_the_warning(self):
        with open(self.dos, "rb") as f:
            data = bytearray(f.read())
        data[100] ^= 0x55
        damaged = self.write("DAMAGED.EXE", bytes(data))
        # A key or any mouse button ends the ten seconds at once.
        for ender in ("Space", "\x1b[<1;40;12M\x1b[<1;40;12m"):
            with self.subTest(ender=ender):
                pane = self.start([READER, damaged], cwd=self.dir)
                pane.wait_for(WARNING)
                self.assertIn("DAMAGED " + WARNING, pane.text())
                if ender == "Space":
                    pane.send_keys(ender)
                else:
                    pane.send_literal(ender)
                self.assertEqual(pane.wait_exit(timeout=5), 0)

    def test_a_file_without_a_book_gets_one_line_and_status_two(self):
        notes = self.write("notes.txt", b"just some notes\n")
        for path, message in ((notes, "No book in this file"), (READER, "No book in this file"),
                              (self.dir, "a directory, not a regular file")):
            with self.subTest(path=path):
                pane = self.start([READER, path], cwd=self.dir)
                self.assertEqual(pane.wait_exit(), 2)
                # Nothing but the line: no screen was set up, the modes are as they were.
                self.assertEqual(pane.text().strip(), f"octavo: {path}: {message}")
                self.assertEqual(pane.stty_after(), pane.stty_before())


if __name__ == "__main__":
    main()
