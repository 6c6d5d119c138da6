"""What an ordinary page needs of the engine, as a person uses it: a select's popup, the
choosers of file and colour inputs, audio with its controls, text dragged and copied inside
the page and to and from the address box, compressed and redirected pages."""

import gzip
import io
import math
import struct
import unittest
import wave

import harness
from harness import accessibility, interact, xwindows
from page_case import START_TITLE, PageCase

# The element at the page's top left, the second one below it.
PLACES = ("<style>body{margin:0}#it{position:absolute;left:0;top:0;width:300px;height:60px;"
          "font-size:40px}#to{position:absolute;left:0;top:200px;width:300px;height:80px}"
          "</style>")


def tone():
    """Three seconds of a quiet sine wave, as a WAV file."""
    out = io.BytesIO()
    with wave.open(out, "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(8000)
        sound.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i / 5)))
                                   for i in range(8000 * 3)))
    return out.getvalue()


def page(title, body):
    return harness.html_page(title, PLACES + body)


PAGES = {
    harness.START_PAGE_PATH: harness.html_page(START_TITLE),
    "/select.html": page("Select", "<select id=\"it\" onchange=\"fetch('/chose?' + this.value)\">"
                         "<option>one</option><option>two</option><option>three</option>"
                         "</select>"),
    "/file.html": page("File", "<input id=\"it\" type=\"file\" onchange=\"fetch('/file?' + "
                       "this.files[0].name + '&' + this.files[0].size)\">"),
    "/colour.html": page("Colour", "<input id=\"it\" type=\"color\" "
                         "onchange=\"fetch('/colour?' + this.value.slice(1))\">"),
    "/audio.html": page("Audio", "<audio id=\"it\" controls src=\"/tone.wav\" "
                        "ontimeupdate=\"if (this.currentTime > 0.5) fetch('/advanced')\">"
                        "</audio>"),
    "/tone.wav": (200, "audio/wav", tone()),
    "/text.html": page("Text", "<div id=\"it\">dragme</div><textarea id=\"to\" "
                       "oninput=\"fetch('/typed?' + encodeURIComponent(this.value))\">"
                       "</textarea>"),
    "/final.html": harness.html_page("Final"),
    "/gzip.html": (200, "text/html; charset=utf-8",
                   gzip.compress(harness.html_page("Final").encode()),
                   {"Content-Encoding": "gzip"}),
    "/moved": harness.redirect("/final.html", 301),
    "/found": harness.redirect("/final.html", 302),
    "/temporary": harness.redirect("/final.html", 307),
    "/refresh.html": harness.html_page(
        "Refresh", '<meta http-equiv="refresh" content="0; url=/final.html">'),
}


class PageContentTest(PageCase):
    PAGES = PAGES

    def wait_for_active(self, caption):
        harness.wait_for(lambda: xwindows.caption(xwindows.active_window() or 0) == caption,
                         30, f"{caption!r} to have the keyboard")

    def test_a_select_opens_its_list_and_the_chosen_option_reaches_the_page(self):
        left, top = self.open_page("/select.html", "Select")
        interact.click_at(left + 30, top + 20)
        harness.wait_for(lambda: accessibility.find_all(self.app, "menu item", "two",
                                                        showing=True), 30, "the list")
        interact.key("Down")
        interact.key("Return")
        self.pages.wait_for_request("/chose?two")

    def test_a_file_input_opens_a_chooser_and_the_chosen_file_reaches_the_page(self):
        chosen = self.profile_home / "chosen.txt"
        chosen.write_text("12345")
        left, top = self.open_page("/file.html", "File")
        interact.click_at(left + 30, top + 20)
        self.wait_for_active("Select File")
        chooser = self.program.window("Select File")
        # The name alone, in the home folder, once the chooser lists it: a whole path typed
        # would have the chooser list every folder on the way, such as a crowded /tmp, and a
        # name typed while it still goes there from its first view is cleared.
        interact.click_at(*accessibility.centre(accessibility.find(chooser, "label", "Home")))
        accessibility.find(chooser, "table cell", chosen.name, timeout=30)
        interact.key("ctrl+l")
        interact.type_text(chosen.name)
        harness.wait_for(lambda: any(accessibility.text(field) == chosen.name for field in
                                     accessibility.find_all(chooser, "text", showing=True)),
                         15, "the typed name in the chooser")
        self.window.settle()  # the chooser's completion of the name comes first
        interact.key("Return")
        self.pages.wait_for_request("/file?chosen.txt&5")

    def test_a_colour_input_opens_a_chooser_and_the_chosen_colour_reaches_the_page(self):
        left, top = self.open_page("/colour.html", "Colour")
        interact.click_at(left + 30, top + 20)
        chooser = self.program.window("Select Color")
        for role, name in (("radio button", "Red"), ("push button", "Select")):
            interact.click_at(*accessibility.centre(accessibility.find(chooser, role, name)))
        self.pages.wait_for_request("/colour?e01b24")  # GTK's red

    def test_audio_with_controls_plays_from_its_play_button(self):
        left, top = self.open_page("/audio.html", "Audio")
        self.pages.wait_for_request("/tone.wav")
        self.window.settle()
        interact.click_at(left + 16, top + 16)  # the play button, first of the controls
        self.pages.wait_for_request("/advanced")

    def test_text_is_dragged_and_copied_inside_the_page_and_with_the_address_box(self):
        left, top = self.open_page("/text.html", "Text")
        interact.click_at(left + 40, top + 25, repeat=2)  # selects the word
        self.window.settle()
        harness.run_tool(["xdotool", "mousedown", "1"])
        for step in range(1, 40):
            interact.move_pointer(left + 40 + step, top + 25 + step * 6)
        harness.run_tool(["xdotool", "mouseup", "1"])
        self.pages.wait_for_request("/typed?dragme")
        # The page's selection into the address box, and the box's text into the page.
        interact.click_at(left + 40, top + 25, repeat=2)
        interact.key("ctrl+c")
        box = self.window.address_box()
        interact.click_at(*accessibility.centre(box))
        interact.key("ctrl+a", "ctrl+v")
        harness.wait_for(lambda: accessibility.text(box) == "dragme", 15, "the pasted text")
        interact.key("ctrl+a")
        interact.type_text("from the box")
        interact.key("ctrl+a", "ctrl+c")
        interact.click_at(left + 250, top + 250)
        interact.key("ctrl+a", "ctrl+v")
        self.pages.wait_for_request("/typed?from%20the%20box")

    def test_compressed_redirected_and_refreshed_pages_show_where_they_end(self):
        for path in ("/gzip.html", "/moved", "/found", "/temporary", "/refresh.html"):
            with self.subTest(path=path):
                self.window.go_to(self.pages.url(harness.START_PAGE_PATH))
                self.window.wait_for_page(START_TITLE, self.pages.url(harness.START_PAGE_PATH))
                self.window.go_to(self.pages.url(path))
                final = "/gzip.html" if path == "/gzip.html" else "/final.html"
                self.window.wait_for_page("Final", self.pages.url(final))


if __name__ == "__main__":
    unittest.main()
