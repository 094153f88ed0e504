"""Small books for the reliability tests, built with octavo-pack from sources written here."""

import os
import subprocess

from harness import TIMEOUT, program_path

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
    subprocess.run([PACK, "build", source, "-o", path, "--reader", READER], check=True,
                   capture_output=True, timeout=TIMEOUT)
    return path


def numbered_lines(count, prefix="line "):
    return "".join(f"{prefix}{n}\n" for n in range(1, count + 1))
