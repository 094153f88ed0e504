"""Small books for the reliability tests, built with octavo-pack from sources written here."""

import os
import shutil
import subprocess
import tempfile

from harness import TIMEOUT, PaneTest, program_path

READER = program_path("OCTAVO_READER")
PACK = program_path("OCTAVO_PACK")

COLOURS = """[chapter_defaults]
print_enabled = true
positions_enabled = true
text_fg = "light-grey"
text_bg = "blue"
emphasis_fg = "yellow"
link_fg = "black"
link_bg = "cyan"
status_fg = "black"
status_bg = "light-grey"
"""


def manifest(chapters, header="", definitions=None):
    """A book.toml: `chapters` are (title, file) pairs; `definitions` a file name or None."""
    text = "[book]\ntitle_lines = [\"Reliability\", \"\", \"\"]\n" + header + "\n" + COLOURS
    for title, name in chapters:
        text += f"\n[[chapter]]\ntitle = \"{title}\"\nfile = \"{name}\"\n"
    if definitions:
        text += f"\n[definitions]\nfile = \"{definitions}\"\nwindow_fg = \"white\"\nwindow_bg = \"green\"\n"
    return text


def build_book(directory, book_toml, files, name="book"):
    """Writes the sources into `directory`/source-`name` and binds them to the reader; returns
    the book's path."""
    source = os.path.join(directory, "source-" + name)
    os.makedirs(source, exist_ok=True)
    with open(os.path.join(source, "book.toml"), "w", encoding="utf-8") as f:
        f.write(book_toml)
    for file_name, text in files.items():
        with open(os.path.join(source, file_name), "w", encoding="utf-8") as f:
            f.write(text)
    path = os.path.join(directory, name)
    built = subprocess.run([PACK, "build", source, "-o", path, "--reader", READER],
                           capture_output=True, text=True, timeout=TIMEOUT)
    if built.returncode != 0:
        raise AssertionError(f"octavo-pack build {source} failed:\n{built.stderr}")
    return path


def numbered_lines(count, prefix="line "):
    return "".join(f"{prefix}{n}\n" for n in range(1, count + 1))


# A book with every modal state a few keys away: chapter 1 has two defined words and one
# undefined, chapter 2 runs a program, chapter 3 has a stored position to resume.
MODAL_WORDS = "two |alpha| words\nand |beta|\nand an |omega|\n" + numbered_lines(40)
MODAL_DEFINITIONS = "== alpha\nThe first letter.\n\n== beta\nThe second letter.\n"
CHILD_MARK = "CHILD-RUNNING"
MENU_HINT = "Enter to Choose."
PROGRAM_CHOSEN = "►  Program ◄"  # the menu back after the program chapter


def modal_book(directory, child_seconds=3):
    files = {"words.txt": MODAL_WORDS,
             # The mark is put together by the program: the question before it shows the
             # command line, which must not look like the program running.
             "program.txt": f"#!printf 'CHILD-%s\\n' RUNNING; sleep {child_seconds}\n",
             "long.txt": numbered_lines(100),
             "defs.txt": MODAL_DEFINITIONS}
    chapters = [("Words", "words.txt"), ("Program", "program.txt"), ("Long", "long.txt")]
    book = build_book(directory, manifest(chapters, definitions="defs.txt"), files)
    positions = bytearray(500)
    positions[4] = 40  # chapter 3 was left at line 40
    with open(book + ".BMK", "wb") as f:
        f.write(positions)
    return book


PROGRAM_QUESTION = "Run this program (y/n) ?"


def confirm_if_asked(pane, mark):
    """Answers yes to the question that comes before every program a book runs, then waits
    for `mark`. The question must be there: a program that runs unasked is a fault."""
    screen = pane.wait_until(lambda: (lambda t: t if (PROGRAM_QUESTION in t or mark in t) else None)(pane.text()),
                             "the question before the program")
    if mark in screen:
        raise AssertionError(f"the program ran without the question; the screen:\n{screen}")
    pane.send_keys("y")
    pane.wait_for(mark)


# Each modal state: the keys from the menu, and text that shows the state is up.
MODAL_STATES = {
    "menu": ([], MENU_HINT),
    "viewer": (["Enter"], "Top= 1/"),
    "help window": (["Enter", "F1"], "Find Next         -   N"),
    "find prompt": (["Enter", "f"], "Find : "),
    "go-to prompt": (["Enter", "g"], "Line # "),
    "pick list": (["Enter", "h"], "omega"),
    "definition window": (["Enter", "h", "Enter"], "The first letter."),
    "message bar": (["Enter", "h", "End", "Enter"], "That word is not defined."),
    "resume question": (["Down", "Down", "Enter"], "Resume (y/n) ?"),
    "program question": (["Down", "Enter"], PROGRAM_QUESTION),
    "child program": (["Down", "Enter"], CHILD_MARK),
}


def enter_state(pane, state):
    keys, mark = MODAL_STATES[state]
    pane.wait_for(MENU_HINT)
    for key in keys:
        pane.send_keys(key)
    if state == "child program":
        confirm_if_asked(pane, mark)
    else:
        pane.wait_for(mark)


class ModalBookTest(PaneTest):
    """Runs of the modal book in a fresh directory; each run must leave the terminal modes,
    the directory's files and the positions file as they were."""

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-modal-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.book = modal_book(self.dir)
        with open(self.book + ".BMK", "rb") as f:
            self.positions = f.read()

    def files(self):
        return sorted(os.listdir(self.dir))

    def in_every_state(self, act, states=None, **start_args):
        """For each modal state (all of them unless `states` names some), in its own subtest:
        a fresh run brought into the state, `act(state, pane)`, and the run must have left the
        terminal, the directory's files and the positions as they were."""
        for state in states or MODAL_STATES:
            with self.subTest(state=state):
                files = self.files()
                pane = self.start([self.book], cwd=self.dir, **start_args)
                try:
                    enter_state(pane, state)
                    act(state, pane)
                    self.ends_clean(pane, files)
                finally:
                    pane.close()

    def ends_clean(self, pane, files_before):
        self.assertEqual(pane.stty_after(), pane.stty_before())
        self.assertEqual(self.files(), files_before)
        with open(self.book + ".BMK", "rb") as f:
            self.assertEqual(f.read(), self.positions)
