#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "shell/gtk/icon.h"

namespace rz::shell::gtk {
namespace {

struct Rgba {
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

Rgba pixel(GdkPixbuf* pixbuf, double ux, double uy) {
  // Points are given in the artwork's 883 units.
  int size = gdk_pixbuf_get_width(pixbuf);
  int x = static_cast<int>(ux * size / 883), y = static_cast<int>(uy * size / 883);
  const guchar* p =
      gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
  return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIcon, TheLogoIsDrawnWithoutAnyImageLoader) {
  const Rgba clear{0, 0, 0, 0}, red{0xFF, 0x39, 0x5B, 255}, white{255, 255, 255, 255};
  struct Case {
    double x, y;
    Rgba expected;
    const char* where;
  };
  const Case cases[] = {
      {4, 4, clear, "outside the rounded corner"},
      {441, 100, red, "above the letter"},
      {300, 600, white, "the stem"},
      {440, 384, red, "the bowl's hole"},
      {420, 280, white, "the bowl above its hole"},
      {570, 600, white, "the leg"},
      {440, 640, red, "between stem and leg"},
      {800, 800, red, "the lower right, inside the corner"},
  };
  GList* icons = logo_icon_list();
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(g_list_length(icons), 7u);
  for (GList* it = icons; it; it = it->next) {
    auto* icon = static_cast<GdkPixbuf*>(it->data);
    int size = gdk_pixbuf_get_width(icon);
    EXPECT_EQ(gdk_pixbuf_get_height(icon), size);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
    if (size < 64) continue;  // too few pixels for the letter's details
    for (const auto& c : cases) {
      Rgba got = pixel(icon, c.x, c.y);
      EXPECT_EQ(got, c.expected) << c.where << " at " << size << " px: " << got.r << "," << got.g << "," << got.b << ","
                                 << got.a;
    }
  }
  g_list_free_full(icons, g_object_unref);
  EXPECT_EQ(logo_pixbuf(0), nullptr);
}

}  // namespace
}  // namespace rz::shell::gtk
