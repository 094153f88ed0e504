"""The guide exported by octavo-pack: the page opened in headless Chromium (every chapter and
definition in its DOM, every link resolving, a screenshot kept under the build directory)
and the EPUB book passing epubcheck. Both tools are part of the test set-up: missing, the
test fails."""

import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import tomllib
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import main, program_path  # noqa: E402

PACK = program_path("OCTAVO_PACK")
GUIDE = program_path("OCTAVO_GUIDE")
SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "books", "guide")
OUTPUT = os.environ.get("OCTAVO_E2E_OUTPUT") or tempfile.gettempdir()
EPUBCHECK_JAR = "/usr/share/java/epubcheck.jar"


class Dom(html.parser.HTMLParser):
    """Ids, links and the text of h2 and h3 headings of a document."""

    def __init__(self):
        super().__init__()
        self.ids, self.links, self.headings = set(), [], []
        self._heading = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if "id" in a:
            self.ids.add(a["id"])
        if tag == "a" and "href" in a:
            self.links.append(a["href"])
        if tag in ("h2", "h3"):
            self._heading = ""

    def handle_data(self, data):
        if self._heading is not None:
            self._heading += data

    def handle_endtag(self, tag):
        if tag in ("h2", "h3") and self._heading is not None:
            self.headings.append(self._heading)
            self._heading = None


def guide_chapters_and_words():
    with open(os.path.join(SOURCES, "book.toml"), "rb") as f:
        manifest = tomllib.load(f)
    titles = [c["title"] for c in manifest["chapter"]]
    with open(os.path.join(SOURCES, manifest["definitions"]["file"]), encoding="utf-8") as f:
        words = [m.group(1).strip() for m in re.finditer(r"^== (.+)$", f.read(), re.M)]
    return titles, words


@unittest.skipUnless(PACK and GUIDE, "octavo-pack or the guide is not built")
class ExportTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="octavo-export-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def export(self, name):
        path = os.path.join(self.dir, name)
        subprocess.run([PACK, "export", GUIDE, "-o", path], check=True, capture_output=True)
        return path

    def test_page_in_chromium(self):
        chromium = shutil.which("chromium")
        self.assertIsNotNone(chromium, "chromium is not installed (.ci/apt-packages lists it)")
        page = self.export("guide.html")
        os.makedirs(OUTPUT, exist_ok=True)
        screenshot = os.path.join(OUTPUT, "guide-export.png")
        if os.path.exists(screenshot):
            os.unlink(screenshot)
        base = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + os.path.join(self.dir, "profile")]
        if os.geteuid() == 0:
            base.append("--no-sandbox")  # the sandbox will not start as root
        url = "file://" + page
        dom_run = subprocess.run(base + ["--dump-dom", url], capture_output=True, text=True, timeout=120)
        self.assertEqual(dom_run.returncode, 0, dom_run.stderr)
        shot = subprocess.run(base + ["--window-size=1024,2000", "--screenshot=" + screenshot, url],
                              capture_output=True, text=True, timeout=120)
        self.assertEqual(shot.returncode, 0, shot.stderr)
        with open(screenshot, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

        dom = Dom()
        dom.feed(dom_run.stdout)
        titles, words = guide_chapters_and_words()
        self.assertTrue(titles and words)
        for n, title in enumerate(titles, 1):
            self.assertIn(f"chapter-{n}", dom.ids)
            self.assertIn(title, dom.headings)
            self.assertIn(f"#chapter-{n}", dom.links)
        for k, word in enumerate(words, 1):
            self.assertIn(f"definition-{k}", dom.ids)
            self.assertIn(word, dom.headings)
        # Every link stays in the page and lands on something; the words link to definitions.
        self.assertTrue(dom.links)
        for href in dom.links:
            self.assertTrue(href.startswith("#") and href[1:] in dom.ids, href)
        self.assertTrue(any(h.startswith("#definition-") for h in dom.links))
        self.assertNotIn("<script", dom_run.stdout)

    def test_epub_passes_epubcheck(self):
        java = shutil.which("java")
        self.assertTrue(java and os.path.exists(EPUBCHECK_JAR),
                        "epubcheck is not installed (.ci/apt-packages lists it)")
        book = self.export("guide.epub")
        run = subprocess.run([java, "-jar", EPUBCHECK_JAR, book], capture_output=True, text=True, timeout=300)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("No errors or warnings detected", run.stdout + run.stderr)

    def test_text_is_the_guide_as_shown(self):
        text_path = self.export("guide.txt")
        with open(text_path, encoding="utf-8") as f:
            text = f.read()
        titles, words = guide_chapters_and_words()
        for title in titles:
            self.assertIn(title + "\n" + "=" * len(title) + "\n", text)
        for word in words:
            self.assertIn("\n" + word + "\n" + "-" * len(word) + "\n", text)


if __name__ == "__main__":
    main()
