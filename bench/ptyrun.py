"""Runs a terminal program in a pseudo-terminal and measures what it writes: bytes and
times of each burst of output, the keys it is sent, and its peak resident memory."""

import curses
import errno
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import fcntl
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
WORDS = (
    "the reader screen of and a chapter line to in modem press key is with book when text "
    "menu printer which quick memory for files every bytes it shows more zone jumps quiz "
    "page window status column row terminal scroll colour number table index word search "
    "found next help quit print disk file name error report exit program swap"
).split()


def sample_lines(count, seed=12345, width=72):
    """Deterministic prose as a plain text file has it: paragraphs of made-up sentences
    filled to `width` columns, an empty line between paragraphs. No markup characters."""
    state = seed

    def rand(n):
        nonlocal state
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        return ((state >> 16) & 0x7FFF) % n

    lines = []
    while len(lines) < count:
        words = []
        for _ in range(3 + rand(6)):  # sentences in the paragraph
            sentence = [WORDS[rand(len(WORDS))] for _ in range(6 + rand(14))]
            sentence[0] = sentence[0].capitalize()
            sentence[-1] += "."
            words += sentence
        line = ""
        for w in words:
            if line and len(line) + 1 + len(w) > width:
                lines.append(line)
                line = w
            else:
                line = line + " " + w if line else w
        lines += [line, ""]
    return lines[:count]


def write_book_source(directory, chapters, term_colours=True):
    """A source directory for octavo-pack: book.toml and one text file per chapter.
    `chapters` is a list of line lists. The chapter colours are the PC's own defaults
    (light grey on black, status in black on light grey) unless term_colours is false."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    toml = ['[book]', 'title_lines = ["Measured Book"]', ''] if len(chapters) > 1 else []
    if term_colours:
        toml += ['[chapter_defaults]', 'text_fg = "light-grey"', 'text_bg = "black"',
                 'status_fg = "black"', 'status_bg = "light-grey"', '']
    for i, lines in enumerate(chapters, 1):
        name = f"chapter{i}.txt"
        (directory / name).write_text("".join(line + "\n" for line in lines), encoding="utf-8")
        toml += ['[[chapter]]', f'title = "Chapter {i}"', f'file = "{name}"', '']
    (directory / "book.toml").write_text("\n".join(toml), encoding="utf-8")
    return directory


def build_book(build_dir, source_dir, output):
    pack = Path(build_dir) / "octavo-pack"
    reader = Path(build_dir) / "octavo"
    for tool in (pack, reader):
        if not tool.exists():
            raise SystemExit(f"{tool} is missing: build the project first")
    subprocess.run([str(pack), "build", str(source_dir), "-o", str(output), "--reader", str(reader)],
                   check=True)
    return output


def key_sequences(term):
    """The bytes a terminal of this type sends for the keys we press, in keypad mode."""
    fd = os.open(os.devnull, os.O_WRONLY)
    try:
        curses.setupterm(term, fd)
    finally:
        os.close(fd)
    keys = {}
    for name, cap, fallback in (("down", "kcud1", b"\x1bOB"), ("pgdn", "knp", b"\x1b[6~"),
                                ("end", "kend", b"\x1bOF"), ("home", "khome", b"\x1bOH")):
        keys[name] = curses.tigetstr(cap) or fallback
    return keys


class PtyProgram:
    """One run of a program on a pseudo-terminal of cols x rows."""

    def __init__(self, argv, cwd, term, cols=80, rows=25, extra_env=None):
        # The program file read once first: its pages wait in the page cache, as they do for
        # a program just built or often run, whatever the machine has reclaimed meanwhile; a
        # file's resident pages depend on how the cache holds it.
        try:
            Path(argv[0]).read_bytes()
        except OSError:
            pass
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LESS", "LC_", "TMUX"))}
        # Reading positions kept in the run's own directory: each run starts without them.
        env.update({"TERM": term, "COLUMNS": str(cols), "LINES": str(rows), "LESSHISTFILE": "-",
                    "LANG": "C.UTF-8", "XDG_STATE_HOME": str(cwd)})
        env.update(extra_env or {})
        self.start_time = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.status = None

    def read_burst(self, quiet=0.2, first_timeout=5.0):
        """Everything written until the program has been quiet for `quiet` seconds after its
        first byte. Returns (bytes, time of the last byte since start, or None)."""
        data = bytearray()
        last = None
        deadline = time.perf_counter() + first_timeout
        while True:
            wait = quiet if data else max(0.0, deadline - time.perf_counter())
            ready, _, _ = select.select([self.fd], [], [], wait)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError as e:
                if e.errno == errno.EIO:  # the program has ended
                    break
                raise
            if not chunk:
                break
            last = time.perf_counter() - self.start_time
            data += chunk
        return bytes(data), last

    def send(self, data):
        os.write(self.fd, data)

    def resident_kib(self):
        """Resident memory now, by kind: (anonymous, file-backed) in KiB."""
        values = {}
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("RssAnon", "RssFile"):
                    values[key] = int(rest.split()[0])
        return values.get("RssAnon"), values.get("RssFile")

    def peak_rss_kib(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def finish(self, quit_keys=b"q", timeout=5.0):
        """Sends the quit keys and waits for the end; kills the program if it hangs."""
        try:
            self.send(quit_keys)
        except OSError:
            pass
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            self.read_burst(quiet=0.05, first_timeout=0.05)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                break
        else:
            os.kill(self.pid, signal.SIGKILL)
            _, self.status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return self.status


def median(values):
    v = sorted(x for x in values if x is not None)
    if not v:
        return None
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2
