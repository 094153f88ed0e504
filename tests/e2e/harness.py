"""Drives a program in a detached tmux pane at 80x25: keys in, screen text and colours out."""

import fcntl
import os
import re
import shlex
import shutil
import signal
import subprocess
import struct
import sys
import tempfile
import termios
import time
import unittest

TMUX = os.environ.get("TMUX_PROGRAM") or shutil.which("tmux") or "tmux"
# Generous: a loaded two-core machine can take seconds to start a sanitizer build.
TIMEOUT = float(os.environ.get("OCTAVO_E2E_TIMEOUT", "30"))

_counter = 0

# The system calls of a program blocked waiting for input: poll, select, ppoll, pselect6
# (x86-64), ppoll and pselect6 (arm64).
_WAIT_SYSCALLS = {"x86_64": ("7", "23", "271", "270"), "aarch64": ("73", "72")}
# Those of a program blocked writing: write and writev.
_WRITE_SYSCALLS = {"x86_64": ("1", "20"), "aarch64": ("64", "66")}


def program_path(variable):
    """The path of a program under test from the environment; None when it is not built."""
    path = os.environ.get(variable, "")
    return path if path and os.path.exists(path) else None


class Cell:
    """One character of the pane with its colours as tmux reports them."""

    def __init__(self, ch, fg, bg, bold):
        self.ch, self.fg, self.bg, self.bold = ch, fg, bg, bold

    def __repr__(self):
        return f"Cell({self.ch!r}, fg={self.fg}, bg={self.bg}, bold={self.bold})"


def xterm256_rgb(n):
    """The RGB value of an xterm-256 palette entry (16..255 are fixed)."""
    if n < 16:
        base = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205),
                (0, 205, 205), (229, 229, 229), (127, 127, 127), (255, 0, 0), (0, 255, 0),
                (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
        return base[n]
    if n >= 232:
        v = 8 + 10 * (n - 232)
        return (v, v, v)
    levels = [0, 95, 135, 175, 215, 255]
    i = n - 16
    return (levels[i // 36], levels[i // 6 % 6], levels[i % 6])


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def parse_cells(captured):
    """Rows of Cells from `capture-pane -p -e` output. Colours are palette numbers (0..255),
    ('rgb', r, g, b), or None for the terminal's default; under reverse video a cell gets
    the colours it shows, its background as foreground and the other way round."""
    rows = []
    fg, bg, bold, reverse = None, None, False, False
    for line in captured.split("\n"):
        row = []
        pos = 0
        while pos < len(line):
            m = _SGR.match(line, pos)
            if m:
                params = [int(p) if p else 0 for p in re.split("[;:]", m.group(1))] or [0]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p == 0:
                        fg, bg, bold, reverse = None, None, False, False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p == 39:
                        fg = None
                    elif p == 49:
                        bg = None
                    elif p in (38, 48) and i + 1 < len(params):
                        if params[i + 1] == 5 and i + 2 < len(params):
                            value = params[i + 2]
                            i += 2
                        elif params[i + 1] == 2 and i + 4 < len(params):
                            value = ("rgb", params[i + 2], params[i + 3], params[i + 4])
                            i += 4
                        else:
                            value = None
                        if p == 38:
                            fg = value
                        else:
                            bg = value
                    i += 1
                pos = m.end()
                continue
            if line[pos] == "\x1b":  # another escape (tmux may emit charset or link codes)
                end = re.compile(r"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07\x1b]*(\x07|\x1b\\)|.)").match(line, pos)
                pos = end.end() if end else pos + 1
                continue
            row.append(Cell(line[pos], bg, fg, bold) if reverse else Cell(line[pos], fg, bg, bold))
            pos += 1
        rows.append(row)
    return rows


def colour_rgb(colour):
    if colour is None:
        return None
    if isinstance(colour, tuple):
        return colour[1:]
    return xterm256_rgb(colour)


class Pane:
    """A program in its own tmux server (socket) and pane. The program runs under a small
    shell wrapper that records `stty -g` before and after it, its exit status and its pid.
    With `job_control`, an interactive shell runs the wrapper as a job (for Ctrl-Z and fg)."""

    def __init__(self, argv, cols=80, rows=25, job_control=False, env=None, cwd=None,
                 record_output=False):
        global _counter
        _counter += 1
        self.socket = f"octavo-e2e-{os.getpid()}-{_counter}"
        self.dir = tempfile.mkdtemp(prefix="octavo-e2e-")
        self.files = {k: os.path.join(self.dir, k) for k in ("before", "after", "status", "pid", "go", "term")}
        f = {k: shlex.quote(v) for k, v in self.files.items()}
        program = " ".join(shlex.quote(a) for a in argv)
        # With record_output the program waits until everything it writes is being recorded.
        wait_for_go = f"while [ ! -e {f['go']} ]; do sleep 0.05; done; " if record_output else ""
        # Reading positions stay in the test's own directories: a pane has no HOME or
        # XDG_STATE_HOME of the user's unless the test gives one.
        keep_state = [name for name in ("HOME", "XDG_STATE_HOME") if name not in (env or {})]
        unset_state = f"unset {' '.join(keep_state)}; " if keep_state else ""
        wrapper = (f"{wait_for_go}{unset_state}echo \"$TERM\" > {f['term']}; stty -g > {f['before']}; "
                   f"sh -c 'echo $$ > {f['pid']}; exec \"$0\" \"$@\"' {program}; "
                   f"echo $? > {f['status']}; stty -g > {f['after']}")
        settings = {"LC_ALL": "C.UTF-8", "LANG": "C.UTF-8", **(env or {})}
        term = settings.pop("TERM", "xterm-256color")
        environment = [f"{key}={value}" for key, value in settings.items()]
        # tmux gives its panes TERM from default-terminal, whatever the environment says.
        self.config = os.path.join(self.dir, "tmux.conf")
        with open(self.config, "w", encoding="utf-8") as conf:
            conf.write(f'set -g default-terminal "{term}"\n')
        env_args = []
        for item in environment:
            env_args += ["-e", item]
        cwd_args = ["-c", cwd] if cwd else []
        if job_control:
            shell = f"{unset_state}PS1='e2e$ ' exec bash --norc --noprofile -i"
            self._tmux("-f", self.config, "new-session", "-d", "-x", str(cols), "-y", str(rows),
                       *env_args, *cwd_args, shell)
            self.wait_for("e2e$")
            self.send_literal(f"( {wrapper} )")
            self.send_keys("Enter")
        else:
            # The pane stays after the program so that its last screen can be read.
            self._tmux("-f", self.config, "new-session", "-d", "-x", str(cols), "-y", str(rows),
                       *env_args, *cwd_args, f"{wrapper}; exec sleep 3600")
        self._tmux("set-option", "-g", "remain-on-exit", "on")
        if record_output:
            self.start_counting_output()
            open(self.files["go"], "w").close()

    # --- tmux -----------------------------------------------------------------------------
    def _tmux(self, *args, check=True):
        result = subprocess.run([TMUX, "-L", self.socket, *args], capture_output=True, text=True,
                                timeout=TIMEOUT)
        if check and result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout

    def close(self):
        self._tmux("kill-server", check=False)
        # tmux leaves the socket file of a killed server behind.
        socket_dir = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}")
        try:
            os.unlink(os.path.join(socket_dir, self.socket))
        except OSError:
            pass
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- input ------------------------------------------------------------------------------
    def send_keys(self, *keys):
        """tmux key names: Up, PgDn, F1, M-p, Escape, Enter, C-c, ..."""
        self._tmux("send-keys", "-t", "0", *keys)

    def send_literal(self, text):
        self._tmux("send-keys", "-t", "0", "-l", text)

    def resize(self, cols, rows):
        self._tmux("resize-window", "-t", "0", "-x", str(cols), "-y", str(rows))

    def pid(self):
        self.wait_until(lambda: self._read("pid"), "the program's pid")
        return int(self._read("pid"))

    def signal(self, signo):
        os.kill(self.pid(), signo)

    def _on_tty(self, action):
        tty = self._tmux("display-message", "-p", "-t", "0", "#{pane_tty}").strip()
        fd = os.open(tty, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return action(fd)
        finally:
            os.close(fd)

    def input_waiting(self):
        """Bytes sent to the pane that its program has not read yet."""
        return self._on_tty(lambda fd: struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0])

    def stop_output(self):
        """The pane's terminal takes no more output, as after Scroll Lock or Ctrl-S."""
        self._on_tty(lambda fd: termios.tcflow(fd, termios.TCOOFF))

    def start_output(self):
        self._on_tty(lambda fd: termios.tcflow(fd, termios.TCOON))

    def _blocked_in(self, syscalls, kernel_functions):
        try:
            with open(f"/proc/{self.pid()}/syscall", encoding="ascii") as f:
                return f.read().split()[0] in syscalls.get(os.uname().machine, ())
        except (OSError, IndexError):
            pass
        # Where the system call is hidden (ptrace restricted), the kernel function it sleeps in.
        try:
            with open(f"/proc/{self.pid()}/wchan", encoding="ascii") as f:
                return f.read().strip().startswith(kernel_functions)
        except OSError:
            return False

    def waits_in_poll(self):
        """Whether the program is blocked waiting for input or a signal (poll, ppoll, select)."""
        return self._blocked_in(_WAIT_SYSCALLS, ("poll_schedule_timeout", "do_sys_poll", "do_select"))

    def waits_in_write(self):
        """Whether the program is blocked writing (to a terminal that takes nothing)."""
        return self._blocked_in(_WRITE_SYSCALLS, ("n_tty_write", "wait_woken", "tty_write"))

    def wait_keys_taken(self, timeout=TIMEOUT):
        """Waits until the program has read every key sent and waits for more: the keys have
        had their effect, whatever it was (nothing, for keys that should do nothing)."""
        def taken():
            return self.input_waiting() == 0 and self.waits_in_poll()
        self.wait_until(lambda: taken() and (time.sleep(0.05) or taken()), "the keys to be read")

    # --- output -------------------------------------------------------------------------------
    def text(self):
        return self._tmux("capture-pane", "-p", "-t", "0")

    def lines(self):
        return self.text().split("\n")

    def cells(self):
        return parse_cells(self._tmux("capture-pane", "-p", "-e", "-t", "0"))

    def screen_modes(self):
        """The pane's alternate screen, keypad and mouse modes as tmux keeps them (1 or 0)."""
        names = ["alternate_on", "keypad_flag", "keypad_cursor_flag", "mouse_any_flag"]
        values = self._tmux("display-message", "-p", "-t", "0", " ".join("#{%s}" % n for n in names))
        return dict(zip(names, values.split()))

    def paste(self, text, bracketed=True):
        """Pastes `text` as tmux does, inside bracketed-paste marks when the program asked for
        them and `bracketed`."""
        self._tmux("set-buffer", "-b", "e2e", text)
        self._tmux("paste-buffer", "-d", "-r", "-b", "e2e", "-t", "0", *(["-p"] if bracketed else []))

    def send_bytes(self, data):
        """Sends raw bytes to the program as if typed."""
        self._tmux("send-keys", "-t", "0", "-H", *(f"{b:02x}" for b in data))

    def wait_until(self, predicate, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; the screen:\n{self.text()}")
            time.sleep(0.05)

    def wait_for(self, text, timeout=TIMEOUT):
        """Waits until the pane shows `text` (a string, or a compiled pattern)."""
        def shown():
            screen = self.text()
            return (text.search(screen) if hasattr(text, "search") else text in screen) and screen
        return self.wait_until(shown, repr(text), timeout)

    def wait_gone(self, text, timeout=TIMEOUT):
        return self.wait_until(lambda: text not in self.text(), f"{text!r} to go", timeout)

    def alternate_on(self):
        """Whether the pane shows the terminal's alternate screen now."""
        return self._tmux("display-message", "-p", "-t", "0", "#{alternate_on}").strip() == "1"

    def find(self, text):
        """(row, col), 0-based, of the first place the pane shows `text`; None when absent."""
        for r, line in enumerate(self.lines()):
            c = line.find(text)
            if c >= 0:
                return r, c
        return None

    # --- the run ------------------------------------------------------------------------------
    def _read(self, name):
        try:
            with open(self.files[name], encoding="utf-8") as f:
                content = f.read()
        except FileNotFoundError:
            return None
        return content.strip() if content.endswith("\n") else None

    def wait_exit(self, timeout=TIMEOUT):
        """The program's exit status, once the wrapper has recorded it and stty after it."""
        self.wait_until(lambda: self._read("status") is not None and self._read("after") is not None,
                        "the program to end", timeout)
        return int(self._read("status"))

    def term(self):
        """TERM as the program saw it."""
        self.wait_until(lambda: self._read("term") is not None, "TERM to be recorded")
        return self._read("term")

    def stty_before(self):
        return self._read("before")

    def stty_after(self):
        return self._read("after")

    # --- byte counting --------------------------------------------------------------------------
    def start_counting_output(self):
        """Everything the program writes from now on goes to a file as well."""
        self.output_file = os.path.join(self.dir, "output")
        open(self.output_file, "wb").close()
        self._tmux("pipe-pane", "-o", "-t", "0", f"cat >> {shlex.quote(self.output_file)}")

    def output_bytes(self):
        return os.path.getsize(self.output_file)

    def settled_output_bytes(self):
        """The output count once it has stopped growing for a moment."""
        last, since = -1, time.monotonic()
        while time.monotonic() - since < 0.5:
            now = self.output_bytes()
            if now != last:
                last, since = now, time.monotonic()
            time.sleep(0.05)
        return last

    def output(self):
        """What the program has written so far (with start_counting_output or record_output)."""
        with open(self.output_file, "rb") as f:
            return f.read()


class PaneTest(unittest.TestCase):
    """A test case whose panes are killed at the end of each test."""

    def setUp(self):
        self.panes = []

    def tearDown(self):
        for pane in self.panes:
            pane.close()

    def start(self, argv, **kwargs):
        pane = Pane(argv, **kwargs)
        self.panes.append(pane)
        return pane


# The exit status that ctest shows as "Skipped" (SKIP_RETURN_CODE in tests/e2e/CMakeLists.txt).
SKIPPED = 77


def in_ci():
    return os.environ.get("CI") == "true"


def main():
    """Runs the file's tests. A skipped test is never a pass: the file exits SKIPPED, and under
    CI (CI=true), where every program and tool is there, it fails."""
    result = unittest.main(verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped:
        for test, reason in result.skipped:
            sys.stderr.write(f"skipped: {test.id()}: {reason}\n")
        if in_ci():
            sys.stderr.write("CI=true: a skipped test is a failure\n")
            sys.exit(1)
        sys.exit(SKIPPED)
    sys.exit(0)


__all__ = ["Pane", "PaneTest", "Cell", "parse_cells", "colour_rgb", "program_path", "main",
           "signal", "TIMEOUT", "SKIPPED", "in_ci"]
