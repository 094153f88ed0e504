#!/usr/bin/env python3
"""Runs a program inside xterm through a pseudo-terminal of its own, so that a test can type
to it and follow its output: bytes pass unchanged both ways, keys also come from a FIFO.

Usage: relay.py STATE_DIR PROGRAM [ARGS...]

In STATE_DIR it writes `window` (xterm's WINDOWID) and `term` (the TERM xterm gave) once the
program runs, appends every byte the program writes to `output`, reads keys from the FIFO
`keys` (made by the test), and writes `exit` with the program's exit status when it ends.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import tty


def write_atomically(path, text):
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".new", path)


def main():
    state, argv = sys.argv[1], sys.argv[2:]
    size = fcntl.ioctl(sys.stdin.fileno(), termios.TIOCGWINSZ, b"\0" * 8)
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(argv[0], argv)
    fcntl.ioctl(master, termios.TIOCSWINSZ, size)
    # xterm's own line: no echo, no line editing, no newline translation on the way out.
    tty.setraw(sys.stdin.fileno())
    keys = os.open(os.path.join(state, "keys"), os.O_RDWR | os.O_NONBLOCK)
    write_atomically(os.path.join(state, "term"), os.environ.get("TERM", ""))
    write_atomically(os.path.join(state, "window"), os.environ.get("WINDOWID", ""))
    with open(os.path.join(state, "output"), "ab", buffering=0) as log:
        while True:
            ready, _, _ = select.select([master, sys.stdin.fileno(), keys], [], [])
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    data = b""
                if not data:
                    break
                os.write(sys.stdout.fileno(), data)
                log.write(data)
            for source in (sys.stdin.fileno(), keys):
                if source in ready:
                    data = os.read(source, 4096)
                    if data:
                        os.write(master, data)
    _, status = os.waitpid(pid, 0)
    write_atomically(os.path.join(state, "exit"), str(os.waitstatus_to_exitcode(status)))


if __name__ == "__main__":
    main()
