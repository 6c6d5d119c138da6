"""Favourites files made by LibreOffice Writer, read and written by the browser's rich-text
core (one with an entry added as Add adds it), then read back by LibreOffice: the same text,
links with the same targets, the same lists, alignment and directions, the same tables (rows,
cells, their shading) and the same pictures, byte for byte, as LibreOffice reads from the file
it made.

Usage: round_trip.py RICHTEXT_DUMP FIXTURE_FOLDER. Exits 77 (skipped) when soffice is not
installed, unless TAMLO_REQUIRE_LIBREOFFICE=1 (as CI sets it): then a missing soffice fails."""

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
    ("tables-pictures", "a 2 x 3 table with borders and shading, a PNG picture, then an Add"),
]
# The entry added to a case before it is written back.
ADDED = {"tables-pictures": "Added http://127.0.0.1:47831/added.html"}


class Shape(html.parser.HTMLParser):
    """What LibreOffice's HTML says of lists, links, directions and alignment."""

    def __init__(self):
        super().__init__()
        self.structure = []  # list tags and list items, in order
        self.links = []
        self.paragraphs = []  # (dir, align) of each paragraph-like element
        self.rows = []  # each table row: its cells as (text, shading)
        self.cell = None  # the text of the cell being read
        self.images = []  # (file, width, height) of each picture

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ("ul", "ol", "li"):
            self.structure.append(tag)
        if tag == "a" and "href" in attrs:
            self.links.append(attrs["href"])
        if tag in ("p", "li", "h1", "h2", "h3"):
            self.paragraphs.append((attrs.get("dir"), attrs.get("align")))
        if tag == "tr":
            self.rows.append([])
        if tag in ("td", "th"):
            self.cell, self.shading = "", attrs.get("bgcolor")
        if tag == "img":
            self.images.append((attrs.get("src"), attrs.get("width"), attrs.get("height")))

    def handle_endtag(self, tag):
        if tag in ("ul", "ol"):
            self.structure.append("/" + tag)
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append((" ".join(self.cell.split()), self.shading))
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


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
            add = ["--add", ADDED[name]] if name in ADDED else []
            rtf = subprocess.run([DUMP, "--rtf", *add, str(FIXTURES / f"{name}.rtf")],
                                 check=True, capture_output=True, timeout=60).stdout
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
                expected = original.read_text(encoding="utf-8")
                if name in ADDED:  # the entry on a line of its own after the last text
                    expected = expected.rstrip("\r\n") + "\n" + ADDED[name] + "\n"
                    self.assertEqual(expected, written.read_text(encoding="utf-8").rstrip("\r\n") + "\n")
                else:
                    self.assertEqual(expected, written.read_text(encoding="utf-8"))

    def test_the_same_tables_and_pictures(self):
        for name, what in CASES:
            with self.subTest(name, shows=what):
                original, written = map(shape_of, self.outputs(name, "html"))
                self.assertEqual(original.rows, written.rows)
                self.assertEqual([size for _, *size in original.images],
                                 [size for _, *size in written.images])
                folders = (self.folder / "original", self.folder / "written")
                for (before, _, _), (after, _, _) in zip(original.images, written.images):
                    self.assertEqual((folders[0] / before).read_bytes(),
                                     (folders[1] / after).read_bytes(), "the picture's bytes")
        tables = shape_of(self.outputs("tables-pictures", "html")[0])
        self.assertEqual(len(tables.rows), 2)
        self.assertEqual([len(row) for row in tables.rows], [3, 3])
        self.assertEqual(len(tables.images), 1)

    def test_the_same_links_lists_alignment_and_directions(self):
        for name, what in CASES:
            with self.subTest(name, shows=what):
                original, written = map(shape_of, self.outputs(name, "html"))
                self.assertTrue(original.links or original.structure, "a case with no shape")
                added = 1 if name in ADDED else 0  # the entry: a paragraph of its own
                self.assertEqual(original.links, written.links)
                self.assertEqual(original.structure, written.structure)
                self.assertEqual(len(original.paragraphs) + added, len(written.paragraphs))
                self.assertEqual(original.paragraphs, written.paragraphs[:len(original.paragraphs)])


if __name__ == "__main__":
    DUMP, FIXTURES = sys.argv[1], Path(sys.argv[2])
    if shutil.which("soffice") is None:
        if os.environ.get("TAMLO_REQUIRE_LIBREOFFICE") == "1":
            print("FAILED: soffice (LibreOffice Writer) is not installed, and "
                  "TAMLO_REQUIRE_LIBREOFFICE=1 asks for this round trip; "
                  "scripts/install-deps.sh installs libreoffice-writer-nogui when it is set.")
            sys.exit(1)
        print("SKIPPED: soffice (LibreOffice Writer) is not installed; the files it made are "
              "still read by the unit tests. apt-get install libreoffice-writer-nogui to run "
              "this round trip.")
        sys.exit(SKIPPED)
    del sys.argv[1:]
    unittest.main(verbosity=2)
