"""The positions file when things go wrong: too short, too long, read-only, and every step of
a save failing (the write, the sync, the rename). Each failure is reported and the old 500
bytes survive; no temporary file is left beside them."""

import os
import shutil
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main  # noqa: E402
from hostile_books import MENU_HINT, PACK, READER, ModalBookTest  # noqa: E402

STRACE = shutil.which("strace")
READ_ERROR = "Abnormal exit: - Error: 100 - Disk read error (end of file?)"


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class PositionsFaultTest(ModalBookTest):
    def write_positions(self, data):
        with open(self.book + ".BMK", "wb") as f:
            f.write(data)

    def read_positions(self):
        with open(self.book + ".BMK", "rb") as f:
            return f.read()

    def leave_long_chapter(self, pane):
        """Opens chapter 3, declines to resume, scrolls and leaves: a save of line 2."""
        pane.wait_for(MENU_HINT)
        pane.send_keys("Down", "Down", "Enter")
        pane.wait_for("Resume (y/n) ?")
        pane.send_keys("n")
        pane.wait_for("Top= 1/")
        pane.send_keys("Down")
        pane.wait_for("Top= 2/")
        pane.send_keys("q")

    def test_short_file_ends_at_start_and_stays(self):
        self.write_positions(bytes(range(100)))
        pane = self.start([self.book], cwd=self.dir)
        pane.wait_for(READ_ERROR)
        pane.send_keys("Space")
        self.assertEqual(pane.wait_exit(), 1)
        self.assertEqual(self.read_positions(), bytes(range(100)))
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_long_file_is_read_and_cut_to_500_by_the_next_save(self):
        long = bytearray(self.positions) + bytes(range(200))
        self.write_positions(long)
        files = self.files()
        pane = self.start([self.book], cwd=self.dir)
        self.leave_long_chapter(pane)
        pane.wait_for(MENU_HINT)
        pane.send_keys("Escape")
        self.assertEqual(pane.wait_exit(), 0)
        expected = bytearray(self.positions)
        expected[4:6] = (2).to_bytes(2, "little")
        self.assertEqual(self.read_positions(), bytes(expected))
        self.assertEqual(self.files(), files)

    def failed_save(self, argv, message):
        files = self.files()
        pane = self.start(argv, cwd=self.dir)
        self.leave_long_chapter(pane)
        pane.wait_for(message)
        pane.send_keys("Space")
        self.assertEqual(pane.wait_exit(), 1)
        self.assertEqual(self.read_positions(), self.positions)
        self.assertEqual(self.files(), files)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_read_only_file_is_refused_and_kept(self):
        os.chmod(self.book + ".BMK", 0o444)
        self.failed_save([self.book], "Abnormal exit: - Error: 5 ")

    def test_write_failure_keeps_the_old_file(self):
        # No regular file may grow: the temporary file's write fails (EFBIG), the terminal's do not.
        self.failed_save(["sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\"", self.book],
                         "Abnormal exit: - Error: ")

    @unittest.skipUnless(STRACE, "strace is not installed")
    def test_sync_failure_keeps_the_old_file(self):
        self.failed_save([STRACE, "-f", "-o", "/dev/null", "-e", "trace=fsync,fdatasync",
                          "-e", "inject=fsync,fdatasync:error=EIO", self.book],
                         "Abnormal exit: - Error: 162 - Hardware failure")

    @unittest.skipUnless(STRACE, "strace is not installed")
    def test_rename_failure_keeps_the_old_file(self):
        # Saving the positions is the only rename of this run.
        self.failed_save([STRACE, "-f", "-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
                          "-e", "inject=rename,renameat,renameat2:error=ENOSPC", self.book],
                         "Abnormal exit: - Error: 101 - Disk write error (full?)")


if __name__ == "__main__":
    main()
