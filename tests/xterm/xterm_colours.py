#!/usr/bin/env python3
"""The guide's colours as a real xterm shows them: Debian's xterm under Xvfb, screenshots
read back as pixels.

For TERM=xterm (8 colours), xterm-16color and xterm-256color the guide book runs in an xterm
of 80x25 cells in a fixed bitmap font, so that every cell is a fixed rectangle of pixels, and
with every palette entry set to a known colour. Three screens are photographed: the title
screen with its menu, the first chapter (emphasis, a hypertext word, the status line), and a
definition window opened over it. Chosen cells are read back (a background blank, a letter's
foreground, a shadow block) and compared with the palette entry each should show.

Usage: xterm_colours.py --guide BOOK [--shots DIR] [--readme DIR] [--terms TERM,...]

--shots keeps the screenshots of the run in DIR as PNG files (emptied first); --readme
writes the two small pictures of the README (xterm-256color's title screen and definition)
into DIR. A missing tool fails the run: it is no reason to skip.
"""
import argparse
import collections
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.join(HERE, "relay.py")
TIMEOUT = float(os.environ.get("OCTAVO_XTERM_TIMEOUT", "60"))

# A fixed bitmap font from xfonts-base, with box lines, blocks and shades, and its bold face.
FONT = "-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1"
BOLD_FONT = "-misc-fixed-bold-r-normal--15-140-75-75-c-90-iso10646-1"
CELL_W, CELL_H = 9, 15
COLS, ROWS = 80, 25

# The VGA text-mode palette in DOS order, as src/platform/terminal/colours.cpp has it.
VGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
       (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
       (255, 85, 255), (255, 255, 85), (255, 255, 255)]
DOS_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey", "dark grey",
             "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"]
ANSI_OF_DOS = [0, 4, 2, 6, 1, 5, 3, 7]


def ansi_index(dos):
    """The entry 0..15 that shows DOS colour `dos` at 8 and 16 colours (bold or 90..97)."""
    return ANSI_OF_DOS[dos & 7] + (8 if dos & 8 else 0)


def cube_rgb(n):
    """xterm's own colours 16..255: the 6x6x6 cube and the grey ramp."""
    if n >= 232:
        v = 8 + 10 * (n - 232)
        return (v, v, v)
    levels = [0, 95, 135, 175, 215, 255]
    i = n - 16
    return (levels[i // 36], levels[i // 6 % 6], levels[i % 6])


def xterm256_index(dos):
    """The entry 16..255 nearest to a DOS colour, chosen as colours.cpp chooses it."""
    want = VGA[dos]
    return min(range(16, 256), key=lambda n: (sum((a - b) ** 2 for a, b in zip(cube_rgb(n), want)), n))


def palette():
    """Every entry as this test sets it in xterm: 0..15 the VGA colours in ANSI order, 16..255
    xterm's defaults, written out so that no app-defaults file can change them."""
    entries = [None] * 256
    for dos in range(16):
        entries[ansi_index(dos)] = VGA[dos]
    for n in range(16, 256):
        entries[n] = cube_rgb(n)
    return entries


PALETTE = palette()
TERMS = ["xterm", "xterm-16color", "xterm-256color"]


def shown_rgb(term, dos):
    """The colour a cell in DOS colour `dos` should show on `term`, and the palette entry."""
    n = xterm256_index(dos) if term.endswith("256color") else ansi_index(dos)
    return PALETTE[n], n


def resources():
    lines = [f"XTerm*vt100.color{n}: #{r:02x}{g:02x}{b:02x}" for n, (r, g, b) in enumerate(PALETTE)]
    lines += [
        "XTerm*vt100.foreground: #aaaaaa",
        "XTerm*vt100.background: #000000",
        "XTerm*vt100.cursorColor: #aaaaaa",
        # Bold shows the bright half of the eight colours, as on the PC and the console.
        "XTerm*vt100.boldColors: true",
        "XTerm*vt100.veryBoldColors: 0",
        "XTerm*vt100.colorMode: true",
        "XTerm*vt100.colorBDMode: false",
        "XTerm*vt100.colorBLMode: false",
        "XTerm*vt100.colorRVMode: false",
        "XTerm*vt100.colorULMode: false",
        "XTerm*vt100.colorITMode: false",
        "XTerm*vt100.colorAttrMode: false",
        "XTerm*vt100.dynamicColors: false",
        "XTerm*vt100.reverseVideo: false",
        "XTerm*vt100.renderFont: false",
        f"XTerm*vt100.font: {FONT}",
        f"XTerm*vt100.boldFont: {BOLD_FONT}",
        "XTerm*vt100.allowBoldFonts: true",
        "XTerm*vt100.internalBorder: 0",
        "XTerm*vt100.scrollBar: false",
        "XTerm*vt100.cursorBlink: false",
        "XTerm*vt100.visualBell: false",
        "XTerm*vt100.utf8: 1",
        "XTerm*toolBar: false",
        "XTerm.borderWidth: 0",
    ]
    return "\n".join(lines) + "\n"


class Failure(Exception):
    pass


def need_tools():
    missing = [tool for tool in ("Xvfb", "xterm", "xwd", "convert", "infocmp") if shutil.which(tool) is None]
    if missing:
        raise Failure("missing: " + ", ".join(missing) +
                      " (Debian's xvfb, xterm, x11-apps, imagemagick, ncurses-bin; see .ci/apt-packages)")
    version = subprocess.run(["convert", "-version"], capture_output=True, text=True).stdout
    if "ImageMagick" not in version:
        raise Failure("convert is not ImageMagick's (install imagemagick)")
    for term in TERMS:
        if subprocess.run(["infocmp", term], capture_output=True).returncode != 0:
            raise Failure(f"no terminfo entry {term} (Debian's ncurses-term)")


def wait_until(what, condition, timeout=TIMEOUT, step=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(step)


class Xvfb:
    """An X server of its own, on a display it picks itself."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                self.stop()
                raise Failure("Xvfb did not start")
            chunk = os.read(read, 16)
            if not chunk:
                self.stop()
                raise Failure("Xvfb ended: " + self.process.stderr.read().decode(errors="replace")[-2000:])
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Screenshot:
    """An XWD image of the xterm window as RGB pixels."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit, _bit_order,
         _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits, _entries,
         ncolours) = header[:20]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise Failure(f"unexpected XWD image: format {pixmap_format}, {bits_per_pixel} bits a pixel")
        self.width, self.height = width, height
        self.data = data
        self.offset = header_size + 12 * ncolours
        self.bytes_per_line = bytes_per_line
        self.step = bits_per_pixel // 8
        self.little = byte_order == 0
        self.masks = [(m, (m & -m).bit_length() - 1) for m in (red_mask, green_mask, blue_mask)]

    def pixel(self, x, y):
        at = self.offset + y * self.bytes_per_line + x * self.step
        raw = self.data[at:at + self.step]
        value = int.from_bytes(raw, "little" if self.little else "big")
        return tuple((value & mask) >> shift for mask, shift in self.masks)

    def cell(self, col, row):
        """The colours of the pixels of a 1-based cell and how many of each."""
        counts = collections.Counter()
        for y in range((row - 1) * CELL_H, row * CELL_H):
            for x in range((col - 1) * CELL_W, col * CELL_W):
                counts[self.pixel(x, y)] += 1
        return counts


def hex_rgb(rgb):
    return "#%02x%02x%02x" % rgb


def describe(counts):
    return " ".join(f"{hex_rgb(rgb)}x{n}" for rgb, n in counts.most_common())


class Probe:
    """A cell and what it should show: `blank` its background only, `glyph` exactly its
    foreground and background, `block` its foreground only."""

    def __init__(self, name, col, row, kind, fg, bg=None):
        self.name, self.col, self.row, self.kind, self.fg, self.bg = name, col, row, kind, fg, bg

    def colours(self):
        return {"blank": [self.bg], "block": [self.fg], "glyph": [self.fg, self.bg]}[self.kind]

    def check(self, term, shot):
        """Whether the cell shows just what it should; what it should show; what it shows."""
        counts = shot.cell(self.col, self.row)
        wanted = [shown_rgb(term, c) + (c,) for c in self.colours()]
        ok = set(counts) == {rgb for rgb, _, _ in wanted}
        want_text = " on ".join(f"{hex_rgb(rgb)} ({DOS_NAMES[c]}, entry {n})" for rgb, n, c in wanted)
        return ok, want_text, describe(counts)


# DOS colours of the guide's manifest (books/guide/book.toml).
BLACK, BLUE, GREEN, CYAN, LIGHT_GREY, DARK_GREY, YELLOW, WHITE = 0, 1, 2, 3, 7, 8, 14, 15

# The cells read on each screen, 1-based columns and rows, where the guide's manifest and its
# first chapter put them: when the guide's layout or text changes, a probe that lands on
# another cell fails with the colours it found, and its place is set here anew.
SCREENS = {
    "title": [
        Probe("title box blank", 30, 3, "blank", None, BLUE),
        Probe("title letter O", 35, 2, "glyph", WHITE, BLUE),
        Probe("title frame", 30, 1, "glyph", YELLOW, BLUE),
        Probe("shadow, right column", 58, 3, "block", DARK_GREY),
        Probe("shadow, bottom row", 40, 6, "block", DARK_GREY),
        Probe("screen fill", 5, 21, "glyph", BLUE, BLACK),
        Probe("menu bar letter W", 22, 9, "glyph", BLACK, CYAN),
        Probe("menu bar blank", 50, 9, "blank", None, CYAN),
        Probe("menu hot key R", 22, 10, "glyph", YELLOW, BLUE),
        Probe("menu text letter e", 23, 10, "glyph", LIGHT_GREY, BLUE),
        Probe("menu frame", 30, 8, "glyph", WHITE, BLUE),
        Probe("key hint letter t", 21, 25, "glyph", BLACK, CYAN),
    ],
    "chapter": [
        Probe("text blank", 70, 1, "blank", None, BLUE),
        Probe("text letter O", 1, 4, "glyph", LIGHT_GREY, BLUE),
        Probe("emphasis letter m", 33, 22, "glyph", YELLOW, BLUE),
        Probe("link blank", 32, 23, "blank", None, CYAN),
        Probe("link letter c", 33, 23, "glyph", BLACK, CYAN),
        Probe("status letter T", 2, 25, "glyph", BLACK, LIGHT_GREY),
    ],
    "definition": [
        Probe("window blank", 15, 11, "blank", None, GREEN),
        Probe("window letter A", 16, 11, "glyph", WHITE, GREEN),
        Probe("window frame", 14, 12, "glyph", WHITE, GREEN),
        Probe("text beside it, letter h", 63, 11, "glyph", LIGHT_GREY, BLUE),
    ],
}


class XtermRun:
    """The guide in an xterm on `display`, driven through the relay."""

    def __init__(self, display, term, guide, scratch):
        self.display, self.term = display, term
        self.state = os.path.join(scratch, term)
        os.makedirs(self.state)
        home = os.path.join(self.state, "home")
        os.makedirs(home)
        os.mkfifo(os.path.join(self.state, "keys"))
        self.output = os.path.join(self.state, "output")
        open(self.output, "wb").close()
        resource_file = os.path.join(self.state, "resources")
        with open(resource_file, "w", encoding="utf-8") as f:
            f.write(resources())
        env = {key: value for key, value in os.environ.items() if not key.startswith(("XTERM", "LC_"))}
        env.update({"DISPLAY": display, "HOME": home, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                    "XENVIRONMENT": resource_file, "XAPPLRESDIR": home, "XUSERFILESEARCHPATH": home + "/%N"})
        env.pop("TERM", None)
        self.xterm = subprocess.Popen(
            ["xterm", "-tn", term, "-geometry", f"{COLS}x{ROWS}+0+0", "-fn", FONT, "-fb", BOLD_FONT, "-b", "0",
             "-bw", "0", "+sb", "-u8", "-title", f"octavo {term}",
             "-e", sys.executable, RELAY, self.state, guide],
            cwd=home, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        # Read and write: opening does not wait for the relay, which may never start.
        self.keys = os.open(os.path.join(self.state, "keys"), os.O_RDWR)
        self.read_so_far = 0
        try:
            self.window = wait_until("the xterm window", self._window_id)
            shown_term = open(os.path.join(self.state, "term"), encoding="utf-8").read()
            if shown_term != term:
                raise Failure(f"xterm gave TERM={shown_term!r}, not {term}")
        except BaseException:
            self.stop()
            raise

    def _window_id(self):
        if self.xterm.poll() is not None:
            raise Failure(f"xterm ended ({self.xterm.returncode}): " +
                          self.xterm.stderr.read().decode(errors="replace")[-2000:])
        path = os.path.join(self.state, "window")
        return open(path, encoding="utf-8").read().strip() if os.path.exists(path) else None

    def output_bytes(self):
        with open(self.output, "rb") as f:
            return f.read()

    def send(self, keys):
        self.read_so_far = len(self.output_bytes())
        os.write(self.keys, keys)

    def settle(self, markers):
        """Waits until the output since the last key holds every marker, the program has
        written nothing for a while, and two screenshots in a row are the same."""
        def written():
            new = self.output_bytes()[self.read_so_far:]
            return all(m.encode() in new for m in markers)
        wait_until(f"{' and '.join(markers)} on {self.term}", written)

        def quiet():
            size = len(self.output_bytes())
            time.sleep(0.3)
            return len(self.output_bytes()) == size
        wait_until("the program to finish drawing", quiet, step=0)

        last = [None]

        def steady():
            data = self.xwd()
            same = data is not None and data == last[0]
            last[0] = data
            return data if same else None
        return wait_until("a steady picture", steady, step=0.1)

    def xwd(self):
        done = subprocess.run(["xwd", "-display", self.display, "-id", self.window, "-silent"],
                              capture_output=True)
        return done.stdout if done.returncode == 0 and len(done.stdout) > 100 else None

    def stop(self):
        if self.xterm.poll() is None:
            self.xterm.terminate()
            try:
                self.xterm.wait(10)
            except subprocess.TimeoutExpired:
                self.xterm.kill()
                self.xterm.wait()
        os.close(self.keys)


def save_png(xwd_data, path, small=False):
    """The screenshot as PNG; `small`: with a palette (the screen has fewer than 256 colours,
    so nothing is lost) and without dates, so that the same look makes the same file."""
    options = ["-strip"]
    if small:
        options += ["-define", "png:compression-level=9", "-define", "png:exclude-chunks=date,time"]
    done = subprocess.run(["convert", "xwd:-", *options, ("png8:" if small else "png:") + path],
                          input=xwd_data, capture_output=True)
    if done.returncode != 0:
        raise Failure(f"convert failed: {done.stderr.decode(errors='replace')}")


def run_term(display, term, guide, scratch, shots, readme, results):
    run = XtermRun(display, term, guide, scratch)
    try:
        steps = [
            ("title", None, ["Welcome", "Choose."]),
            ("chapter", b"\r", ["electronic", "Top="]),
            ("list", b"h", ["\u25c4"]),
            ("definition", b"\r", ["either"]),
        ]
        for name, keys, markers in steps:
            if keys is not None:
                run.send(keys)
            data = run.settle(markers)
            shot = Screenshot(data)
            if (shot.width, shot.height) != (COLS * CELL_W, ROWS * CELL_H):
                raise Failure(f"the xterm window is {shot.width}x{shot.height} pixels, not "
                              f"{COLS * CELL_W}x{ROWS * CELL_H}: font or geometry not as asked")
            if shots:
                save_png(data, os.path.join(shots, f"{term}-{name}.png"))
            if readme and term == "xterm-256color" and name in ("title", "definition"):
                save_png(data, os.path.join(readme, f"guide-{name}.png"), small=True)
            for probe in SCREENS.get(name, []):
                ok, want, shown = probe.check(term, shot)
                results.append((term, name, probe.name, ok, want, shown))
    finally:
        run.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--guide", required=True)
    parser.add_argument("--shots")
    parser.add_argument("--readme")
    parser.add_argument("--terms", default=",".join(TERMS))
    args = parser.parse_args()
    results = []
    try:
        need_tools()
        if not os.path.exists(args.guide):
            raise Failure(f"no guide book at {args.guide}")
        for d in (args.shots, args.readme):
            if d:
                os.makedirs(d, exist_ok=True)
        if args.shots:
            for old in os.listdir(args.shots):
                if old.endswith(".png"):
                    os.remove(os.path.join(args.shots, old))
        server = Xvfb()
        scratch = tempfile.mkdtemp(prefix="octavo-xterm-")
        try:
            for term in args.terms.split(","):
                run_term(server.display, term, os.path.abspath(args.guide), scratch, args.shots, args.readme, results)
        finally:
            server.stop()
            shutil.rmtree(scratch, ignore_errors=True)
    except Failure as e:
        print(f"xterm_colours: {e}", file=sys.stderr)
        return 1
    failed = 0
    for term, screen, name, ok, want, shown in results:
        print(f"{'ok   ' if ok else 'WRONG'} {term:15} {screen:10} {name:26} wants {want}; shows {shown}")
        failed += 0 if ok else 1
    if args.shots:
        print(f"screenshots in {args.shots}")
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
