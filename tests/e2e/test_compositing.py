"""Pages that need the GPU's kind of drawing still show when the browser draws without
accelerated compositing (its choice under Xvfb, which has no GPU): a WebGL canvas and an
element turned in 3D reach the screen in their colours."""

import json
import unittest
import urllib.parse

import harness
from harness import accessibility

PAGE = harness.html_page("3D", """
<style>body { margin: 0 }
#gl { position: absolute; left: 40px; top: 40px; width: 120px; height: 120px }
#turned { position: absolute; left: 240px; top: 40px; width: 160px; height: 160px;
          background: rgb(0, 0, 255); transform: perspective(400px) rotateY(35deg) }</style>
<canvas id="gl" width="120" height="120"></canvas><div id="turned"></div>
<script>
onload = () => {
  const gl = document.getElementById('gl').getContext('webgl');
  const report = {webgl: !!gl};
  if (gl) {
    gl.clearColor(0, 1, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    const pixel = new Uint8Array(4);
    gl.readPixels(60, 60, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    report.pixel = Array.from(pixel);
  }
  const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
                        return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; };
  report.glCentre = box('gl');
  report.turnedCentre = box('turned');
  requestAnimationFrame(() => requestAnimationFrame(() =>
    fetch('/report?' + encodeURIComponent(JSON.stringify(report)))));
};
</script>""")


def screen_pixel(path, x, y):
    """(red, green, blue) of one pixel of a screenshot."""
    text = harness.run_tool(["convert", str(path), "-crop", f"1x1+{x}+{y}", "-depth", "8",
                             "txt:-"], timeout=20)
    colour = text.splitlines()[-1].split("(", 1)[1].split(")", 1)[0]
    return tuple(round(float(part)) for part in colour.split(",")[:3])


class ThreeDimensionalPagesTest(harness.E2ECase):
    def test_webgl_and_a_3d_transform_show_in_their_colours(self):
        pages = self.serve_pages({harness.START_PAGE_PATH: PAGE, "/report": ""})
        program = self.start_program()
        window = harness.MainWindow(program.pid)
        window.wait_for_page("3D", pages.url())
        path = harness.wait_for(lambda: next((path for path in pages.requested_paths()
                                              if path.startswith("/report?")), None),
                                30, "the page's report")
        report = json.loads(urllib.parse.unquote(path.split("?", 1)[1]))
        self.assertTrue(report["webgl"], report)
        self.assertEqual([0, 255, 0, 255], report["pixel"])

        left, top, _, _ = accessibility.extents(accessibility.find(window.application, None,
                                                                   "Web page"))
        shot = harness.screenshot(self.artifacts / "page.png")
        for name, colour in (("glCentre", (0, 255, 0)), ("turnedCentre", (0, 0, 255))):
            with self.subTest(name):
                x, y = report[name]
                self.assertEqual(colour, screen_pixel(shot, left + x, top + y))


if __name__ == "__main__":
    unittest.main()
