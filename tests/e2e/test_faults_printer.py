"""A printer that fails in the middle of a job: a FIFO whose reader goes away after a few
bytes, and a spooler command that stops reading. The job, a chapter of 790 lines of 81
characters, is larger than a pipe holds. The run ends with the device write fault, the
terminal restored and the positions file as it was."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TIMEOUT, main  # noqa: E402
from hostile_books import PACK, READER, ModalBookTest, build_book, manifest  # noqa: E402

WRITE_FAULT = "Abnormal exit: - Error: 160 - Device write fault"


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class PrinterMidJobTest(ModalBookTest):
    def setUp(self):
        super().setUp()
        wide = "".join(f"{n:03d}" + "x" * 78 + "\n" for n in range(1, 791))
        self.book = build_book(self.dir, manifest([("Wide", "wide.txt")]), {"wide.txt": wide}, name="wide")
        self.positions = bytes(500)
        with open(self.book + ".BMK", "wb") as f:
            f.write(self.positions)

    def print_long_chapter(self, lpt1):
        files = self.files()
        pane = self.start([self.book], cwd=self.dir, env={"LPT1": lpt1})
        pane.wait_for("Top= 1/790")
        pane.send_keys("M-p")
        pane.wait_for(WRITE_FAULT)
        pane.send_keys("Space")
        self.assertEqual(pane.wait_exit(), 1)
        self.assertEqual(pane.stty_after(), pane.stty_before())
        with open(self.book + ".BMK", "rb") as f:
            self.assertEqual(f.read(), self.positions)
        return files

    def test_fifo_reader_leaves_after_ten_bytes(self):
        fifo = os.path.join(self.dir, "lpt1.fifo")
        os.mkfifo(fifo)
        got = os.path.join(self.dir, "got.txt")
        reader = subprocess.Popen(["sh", "-c", f"head -c 10 < '{fifo}' > '{got}'"])
        self.addCleanup(reader.kill)
        self.print_long_chapter(fifo)
        reader.wait(timeout=TIMEOUT)
        with open(got, "rb") as f:
            self.assertEqual(f.read(), b"001xxxxxxx")

    def test_spooler_stops_reading_after_ten_bytes(self):
        files = self.print_long_chapter("|head -c 10 > got.txt")
        with open(os.path.join(self.dir, "got.txt"), "rb") as f:
            self.assertEqual(f.read(), b"001xxxxxxx")
        self.assertEqual(sorted(self.files()), sorted(files + ["got.txt"]))


if __name__ == "__main__":
    main()
