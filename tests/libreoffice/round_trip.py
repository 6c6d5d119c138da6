"""Favourites files made by LibreOffice Writer, read and written by the browser's rich-text
core, then read back by LibreOffice: the same text, links with the same targets, the same
lists, alignment and directions as LibreOffice reads from the file it made.

Usage: round_trip.py RICHTEXT_DUMP FIXTURE_FOLDER. Exits 77 (skipped) only when soffice is
not installed."""

import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SKIPPED = 77

# The files, and what each one is there to show.
CASES = [
    ("lists-links-directions", "bullets, numbers, a named link, paragraphs marked LTR and RTL"),
    ("favourites-entries", "Add's entries with non-ASCII, emoji and escapes; named links"),
    ("nested-lists-alignment", "nested lists, right alignment, a hanging indent"),
]


class Shape(html.parser.HTMLParser):
    """What LibreOffice's HTML says of lists, links, directions and alignment."""

    def __init__(self):
        super().__init__()
        self.structure = []  # list tags and list items, in order
        self.links = []
        self.paragraphs = []  # (dir, align) of each paragraph-like element

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("ul", "ol", "li"):
            self.structure.append(tag)
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if tag in ("p", "li", "h1", "h2", "h3"):
            self.paragraphs.append((attrs.get("dir"), attrs.get("align")))

    def handle_endtag(self, tag):
        if tag in ("ul", "ol"):
            self.structure.append("/" + tag)


def shape_of(html_file):
    shape = Shape()
    shape.feed(html_file.read_text(encoding="utf-8", errors="replace"))
    return shape


def convert(files, target, out, profile):
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless",
                    "--convert-to", target, "--outdir", str(out), *map(str, files)],
                   check=True, capture_output=True, timeout=300)


class LibreOfficeRoundTrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="tamlo-lo-"))
        profile = cls.folder / "profile"
        originals = [FIXTURES / f"{name}.rtf" for name, _ in CASES]
        written = []
        for name, _ in CASES:
            rtf = subprocess.run([DUMP, "--rtf", str(FIXTURES / f"{name}.rtf")], check=True,
                                 capture_output=True, timeout=60).stdout
            path = cls.folder / f"{name}.written.rtf"
            path.write_bytes(rtf)
            written.append(path)
        for kind, target in (("txt", "txt:Text (encoded):UTF8"), ("html", "html")):
            convert(originals, target, cls.folder / "original", profile)
            convert(written, target, cls.folder / "written", profile)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def outputs(self, name, extension):
        return (self.folder / "original" / f"{name}.{extension}",
                self.folder / "written" / f"{name}.written.{extension}")

    def test_the_same_text(self):
        for name, what in CASES:
            with self.subTest(name, shows=what):
                original, written = self.outputs(name, "txt")
                self.assertEqual(original.read_text(encoding="utf-8"),
                                 written.read_text(encoding="utf-8"))

    def test_the_same_links_lists_alignment_and_directions(self):
        for name, what in CASES:
            with self.subTest(name, shows=what):
                original, written = map(shape_of, self.outputs(name, "html"))
                self.assertTrue(original.links or original.structure, "a case with no shape")
                self.assertEqual(original.links, written.links)
                self.assertEqual(original.structure, written.structure)
                self.assertEqual(original.paragraphs, written.paragraphs)


if __name__ == "__main__":
    DUMP, FIXTURES = sys.argv[1], Path(sys.argv[2])
    if shutil.which("soffice") is None:
        print("SKIPPED: soffice (LibreOffice Writer) is not installed; the files it made are "
              "still read by the unit tests. apt-get install libreoffice-writer-nogui to run "
              "this round trip.")
        sys.exit(SKIPPED)
    del sys.argv[1:]
    unittest.main(verbosity=2)
