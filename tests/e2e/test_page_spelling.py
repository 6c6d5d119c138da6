"""Spelling in pages: a misspelt word typed into a page's text area is underlined, in the
language the favourites list checks."""

import unittest

import harness
from harness import accessibility, interact, screen

START_TITLE = "Start"
AREA = ("<textarea style='position:fixed;left:0;top:0;width:600px;height:200px;"
        "font-size:28px;border:none;outline:none;background:#fff;color:#000'></textarea>")


def reddish(pixel):
    r, g, b = pixel
    return r > 150 and g < 110 and b < 110


class PageSpellingTest(harness.E2ECase):
    def setUp(self):
        super().setUp()
        self.start_at_start_page({harness.START_PAGE_PATH: harness.html_page(START_TITLE),
                                  "/area.html": harness.html_page("Area", AREA)}, START_TITLE)
        self.window.go_to(self.pages.url("/area.html"))
        self.window.wait_for_page("Area", self.pages.url("/area.html"))
        pane = accessibility.find(self.window.application, None, "Web page")
        self.left, self.top, _, _ = accessibility.extents(pane)

    def red_pixels(self):
        return sum(1 for pixel in screen.area_rgb(self.left, self.top, 600, 200)
                   if reddish(pixel))

    def test_a_misspelt_word_is_underlined_and_a_right_one_is_not(self):
        interact.click_at(self.left + 300, self.top + 100)

        def marked():
            # Words typed before the checking started are not checked again: each try adds one.
            interact.type_text("wrongg ")
            return self.red_pixels() > 0
        harness.wait_for(marked, 30, "a red mark under the misspelt word")
        interact.key("ctrl+a", "Delete")
        interact.type_text("This sentence is right. ")
        self.window.settle()
        self.assertEqual(0, self.red_pixels())

if __name__ == "__main__":
    unittest.main()
