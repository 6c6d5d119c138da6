// Build-time tool: renders an SVG image at the given pixel sizes and writes an artwork bundle,
// the PNG renderings one after another followed by the SVG text itself. The program shows
// those sizes without loading the SVG renderer and renders any other size from the SVG.
//
//   render_artwork OUT.bundle IN.svg SIZE...
//   render_artwork --png OUT.png IN.svg SIZE      one PNG rendering alone (icon theme files)
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

bool Fail(const std::string& what) {
  std::cerr << "render_artwork: " << what << "\n";
  return false;
}

bool AppendRendering(const std::string& svg, int size, std::string& bundle) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
  if (!loader) return Fail("no SVG loader for GdkPixbuf (librsvg2-common)");
  gdk_pixbuf_loader_set_size(loader, size, size);
  GError* error = nullptr;
  bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()),
                                      svg.size(), &error) &&
              gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  gchar* png = nullptr;
  gsize length = 0;
  bool saved = pixbuf && gdk_pixbuf_save_to_buffer(pixbuf, &png, &length, "png", &error, nullptr);
  if (!read) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  if (!saved) {
    std::string reason = error ? error->message : "no image";
    if (error) g_error_free(error);
    return Fail("cannot render at " + std::to_string(size) + " px: " + reason);
  }
  bundle.append(png, length);
  g_free(png);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool pngOnly = argc > 1 && std::string(argv[1]) == "--png";
  if (pngOnly) --argc, ++argv;
  if (argc < 4 || (pngOnly && argc != 4)) {
    std::cerr << "usage: render_artwork OUT.bundle IN.svg SIZE...\n"
                 "       render_artwork --png OUT.png IN.svg SIZE\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::string svg{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return Fail(std::string("cannot read ") + argv[2]), 1;
  if (svg.empty()) return Fail(std::string("empty or missing ") + argv[2]), 1;
  std::string bundle;
  for (int i = 3; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    if (size <= 0) return Fail(std::string("bad size ") + argv[i]), 1;
    if (!AppendRendering(svg, size, bundle)) return 1;
  }
  if (!pngOnly) bundle += svg;
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bundle.data(), static_cast<std::streamsize>(bundle.size()));
  out.close();
  if (!out) return Fail(std::string("cannot write ") + argv[1]), 1;
  return 0;
}
