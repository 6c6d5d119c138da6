// Artwork is read from its PNG rendering when one of the asked size is there, else drawn from
// its SVG; broken artwork gives no image rather than a crash.
#include <gtest/gtest.h>

#include "resources/resources.h"
#include "tests/support/case_name.h"
#include "toolkit/gtk/native.h"

namespace {

constexpr std::string_view kPlainSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
    "<rect width='16' height='16' fill='red'/></svg>";

struct ArtworkCase {
  const char* what;
  std::string_view artwork;
  int size;
  bool readable;
};

void PrintTo(const ArtworkCase& c, std::ostream* out) {
  *out << c.what;
}

class Artwork : public testing::TestWithParam<ArtworkCase> {};

TEST_P(Artwork, GivesAnImageOfTheAskedSizeOrNone) {
  const ArtworkCase& c = GetParam();
  GdkPixbuf* pixbuf = toolkit::gtk::PixbufFromArtwork(c.artwork, c.size, c.size);
  ASSERT_EQ(pixbuf != nullptr, c.readable) << c.what;
  if (!pixbuf) return;
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), c.size) << c.what;
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), c.size) << c.what;
  g_object_unref(pixbuf);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Artwork,
    testing::Values(
        ArtworkCase{"toolbar image at its rendered 16 px", tamlo::resources::ToolbarImage(4), 16,
                    true},
        ArtworkCase{"toolbar image at its rendered 32 px", tamlo::resources::ToolbarImage(4), 32,
                    true},
        ArtworkCase{"toolbar image at a size drawn from the SVG", tamlo::resources::ToolbarImage(4),
                    24, true},
        ArtworkCase{"icon at a rendered size", tamlo::resources::AppIcon(), 48, true},
        ArtworkCase{"icon at a size drawn from the SVG", tamlo::resources::AppIcon(), 40, true},
        ArtworkCase{"plain SVG without renderings", kPlainSvg, 20, true},
        ArtworkCase{"truncated rendering", tamlo::resources::AppIcon().substr(0, 100), 16, false},
        ArtworkCase{"no artwork", std::string_view(), 16, false},
        ArtworkCase{"text that is no image", "not an image", 16, false}),
    tamlo::test::RowNamedBy<&ArtworkCase::what>());

}  // namespace
