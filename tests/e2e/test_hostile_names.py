"""Names from outside that stand for something hostile, in a terminal: the positions file at
start, a print-to-disk name and an LPT1 path, each a FIFO, a directory, a link to a FIFO, a
device, a huge (sparse) file, an empty file or an unreadable one. Each ends as stated, an
error names the file once the terminal is back, the terminal modes and screen are given back
and nothing else in the directory changes."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import PACK, READER, build_book, manifest  # noqa: E402

HUGE = 3 << 30
DENIED = "Abnormal exit: - Error: 5 - Access denied"
READ_ERROR = "Abnormal exit: - Error: 100 - Disk read error (end of file?)"
NOT_READY = "Printer not ready"
VIEWER = "Top= 1/"
SETPRIV = shutil.which("setpriv")


def make_entry(path, kind):
    if kind == "FIFO":
        os.mkfifo(path)
    elif kind == "directory":
        os.mkdir(path)
    elif kind == "link to a FIFO":
        os.mkfifo(path + ".fifo")
        os.symlink(os.path.basename(path) + ".fifo", path)
    elif kind == "device":
        os.symlink("/dev/zero", path)
    elif kind in ("huge", "unreadable"):
        with open(path, "wb") as f:
            f.write(bytes(500))
            if kind == "huge":
                f.truncate(HUGE)
        if kind == "unreadable":
            os.chmod(path, 0)
    elif kind == "empty":
        open(path, "wb").close()


def snapshot(directory):
    entries = {}
    for name in os.listdir(directory):
        st = os.lstat(os.path.join(directory, name))
        entries[name] = (stat.S_IFMT(st.st_mode), st.st_size if stat.S_ISREG(st.st_mode) else 0)
    return entries


# place -> kind -> (what the screen shows, exit status, note on the terminal afterwards)
OUTCOMES = {
    "positions": {
        "FIFO": (DENIED, 1, "book.BMK: a FIFO, not a regular file"),
        "directory": (DENIED, 1, "book.BMK: a directory, not a regular file"),
        # A link beside the book is never followed: the book opens without positions, and
        # the save replaces the link with the file, the FIFO or device left alone.
        "link to a FIFO": (VIEWER, 0, None),
        "device": (VIEWER, 0, None),
        "huge": (VIEWER, 0, None),
        "empty": (READ_ERROR, 1, "book.BMK: Disk read error (end of file?)"),
        "unreadable": (DENIED, 1, "book.BMK: Access denied"),
    },
    "print to disk": {
        "FIFO": (DENIED, 1, "target: a FIFO, not a regular file"),
        "directory": (DENIED, 1, "target: a directory, not a regular file"),
        "link to a FIFO": (DENIED, 1, "target: a FIFO, not a regular file"),
        "device": (DENIED, 1, "target: a device, not a regular file"),
        "huge": (VIEWER, 0, None),
        "empty": (VIEWER, 0, None),
        "unreadable": (DENIED, 1, "target: Access denied"),
    },
    "LPT1 path": {
        "FIFO": (NOT_READY, 0, None),
        "directory": (NOT_READY, 0, None),
        "link to a FIFO": (NOT_READY, 0, None),
        "device": (VIEWER, 0, None),
        "huge": (VIEWER, 0, None),
        "empty": (VIEWER, 0, None),
        "unreadable": (NOT_READY, 0, None),
    },
}
CHAPTER = ["one", "two", "three"]
WRITTEN = "".join(line + "\n" for line in CHAPTER).encode()  # Alt-D's Linux text
PRINTED = "".join(line + "\r\n" for line in CHAPTER).encode()  # a printer's PC bytes


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class HostileNamesTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-names-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.chmod(self.dir, 0o777)
        self.book = build_book(self.dir, manifest([("Only", "only.txt")]), {"only.txt": "\n".join(CHAPTER) + "\n"})

    def path(self, name):
        return os.path.join(self.dir, name)

    def argv(self, kind):
        # A privileged user reads and writes any file: the unreadable one needs someone else.
        if kind == "unreadable" and os.geteuid() == 0:
            self.assertTrue(SETPRIV, "setpriv is needed to run without privileges")
            return [SETPRIV, "--reuid=65534", "--regid=65534", "--clear-groups", self.book]
        return [self.book]

    def run_case(self, place, kind):
        entry = {"positions": "book.BMK", "print to disk": "target", "LPT1 path": "lpt1"}[place]
        make_entry(self.path(entry), kind)
        before = snapshot(self.dir)
        env = {"LPT1": self.path("lpt1")} if place == "LPT1 path" else {}
        pane = self.start(self.argv(kind), cwd=self.dir, env=env)
        screen, status, note = OUTCOMES[place][kind]
        if place == "print to disk":
            pane.wait_for(VIEWER)
            pane.send_keys("M-d")
            pane.wait_for("Filename :")
            pane.send_literal("target")
            pane.send_keys("Enter")
        elif place == "LPT1 path":
            pane.wait_for(VIEWER)
            pane.send_keys("p")
        pane.wait_for(screen)
        if place == "print to disk" and status == 0:
            pane.wait_gone("Filename :")
            self.wait_for_content("target", WRITTEN)
        if place == "LPT1 path" and kind in ("huge", "empty"):
            self.wait_for_size("lpt1", (HUGE if kind == "huge" else 0) + len(PRINTED) + 3)
        if screen != VIEWER:
            pane.send_keys("Space")
        if status == 0:
            pane.wait_for(VIEWER)
            pane.send_keys("q")
        self.assertEqual(pane.wait_exit(), status)
        if note:
            pane.wait_for("book: " + note)  # named as it was run
        self.assertEqual(pane.stty_after(), pane.stty_before())
        self.assertEqual(pane.screen_modes()["alternate_on"], "0")
        self.assertEqual(pane.screen_modes()["mouse_any_flag"], "0")
        after = snapshot(self.dir)
        if status == 0 and kind in ("huge", "empty") and place != "positions":
            before.pop(entry)
            after.pop(entry)
        if status == 0:
            before["book.BMK"] = (stat.S_IFREG, 500)  # leaving the chapter stored its position
        self.assertEqual(after, before)

    def wait_for_content(self, name, content):
        self.panes[-1].wait_until(lambda: open(self.path(name), "rb").read() == content, f"{name} written")

    def wait_for_size(self, name, size):
        self.panes[-1].wait_until(lambda: os.path.getsize(self.path(name)) == size, f"{name} of {size} bytes")

    def test_every_hostile_name_at_every_place(self):
        for place, kinds in OUTCOMES.items():
            for kind in kinds:
                with self.subTest(place=place, kind=kind):
                    for name in os.listdir(self.dir):
                        if name != "book" and not name.startswith("source"):
                            full = self.path(name)
                            if os.path.isdir(full) and not os.path.islink(full):
                                os.rmdir(full)
                            else:
                                os.unlink(full)
                    self.run_case(place, kind)
                    self.panes.pop().close()


if __name__ == "__main__":
    main()
