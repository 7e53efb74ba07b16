#include "shell/gtk/icon.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text.h"

namespace rz::shell::gtk {
namespace {

// The logo's artwork, in a square of 883 units: the rounded square and the outline of the "R"
// as path data (M, L, H, V, C, S and Z, absolute or relative).
constexpr double LOGO_UNITS = 883;
constexpr double LOGO_CORNER = 230;
constexpr double LOGO_RED[3] = {0xFF / 255.0, 0x39 / 255.0, 0x5B / 255.0};
constexpr std::string_view LOGO_LETTER =
    "M262 226h226c103 0 174 62 174 153 0 66-37 116-97 139l111 139c11 14 1 35-17 35h-58c-12 0-23-5-30-15"
    "L467 537h-95v132c0 12-10 22-22 22h-66c-12 0-22-10-22-22V248c0-12 10-22 22-22zm110 99v117h110"
    "c41 0 68-23 68-58s-27-59-68-59z";

class PathReader {
 public:
  explicit PathReader(std::string_view data) : data_(data) {}

  // Adds the path to `cr`. Stops at the first thing it cannot read.
  void trace(cairo_t* cr) {
    char command = 0;
    for (;;) {
      skip_separators();
      if (at_ >= data_.size()) return;
      char c = data_[at_];
      if (std::isalpha(static_cast<unsigned char>(c))) {
        command = c;
        ++at_;
      } else if (command == 0 || command == 'Z' || command == 'z') {
        return;  // numbers with no command to repeat
      } else if (command == 'M') {
        command = 'L';  // coordinates after a move are lines
      } else if (command == 'm') {
        command = 'l';
      }
      if (!step(cr, command)) return;
    }
  }

 private:
  bool step(cairo_t* cr, char command) {
    bool relative = std::islower(static_cast<unsigned char>(command));
    double ox = relative ? x_ : 0, oy = relative ? y_ : 0;
    double v[6];
    switch (command) {
      case 'M':
      case 'm':
        if (!numbers(v, 2)) return false;
        x_ = start_x_ = ox + v[0];
        y_ = start_y_ = oy + v[1];
        cairo_move_to(cr, x_, y_);
        smooth_ = false;
        return true;
      case 'L':
      case 'l':
        if (!numbers(v, 2)) return false;
        line(cr, ox + v[0], oy + v[1]);
        return true;
      case 'H':
      case 'h':
        if (!numbers(v, 1)) return false;
        line(cr, ox + v[0], y_);
        return true;
      case 'V':
      case 'v':
        if (!numbers(v, 1)) return false;
        line(cr, x_, oy + v[0]);
        return true;
      case 'C':
      case 'c':
        if (!numbers(v, 6)) return false;
        curve(cr, ox + v[0], oy + v[1], ox + v[2], oy + v[3], ox + v[4], oy + v[5]);
        return true;
      case 'S':
      case 's': {
        if (!numbers(v, 4)) return false;
        // The first control point mirrors the previous curve's second one.
        double cx = smooth_ ? 2 * x_ - last_cx_ : x_;
        double cy = smooth_ ? 2 * y_ - last_cy_ : y_;
        curve(cr, cx, cy, ox + v[0], oy + v[1], ox + v[2], oy + v[3]);
        return true;
      }
      case 'Z':
      case 'z':
        cairo_close_path(cr);
        x_ = start_x_;
        y_ = start_y_;
        smooth_ = false;
        return true;
      default: return false;
    }
  }

  void line(cairo_t* cr, double x, double y) {
    cairo_line_to(cr, x, y);
    x_ = x;
    y_ = y;
    smooth_ = false;
  }

  void curve(cairo_t* cr, double x1, double y1, double x2, double y2, double x, double y) {
    cairo_curve_to(cr, x1, y1, x2, y2, x, y);
    last_cx_ = x2;
    last_cy_ = y2;
    x_ = x;
    y_ = y;
    smooth_ = true;
  }

  void skip_separators() {
    while (at_ < data_.size() && (data_[at_] == ' ' || data_[at_] == ',' || data_[at_] == '\n')) ++at_;
  }

  bool numbers(double* out, int count) {
    for (int i = 0; i < count; ++i) {
      skip_separators();
      std::size_t begin = at_;
      if (at_ < data_.size() && (data_[at_] == '-' || data_[at_] == '+')) ++at_;
      bool digits = false;
      while (at_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[at_]))) ++at_, digits = true;
      if (at_ < data_.size() && data_[at_] == '.') {
        ++at_;
        while (at_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[at_]))) ++at_, digits = true;
      }
      if (!digits) return false;
      std::string text(data_.substr(begin, at_ - begin));
      out[i] = parse_decimal(text).value_or(0.0);
    }
    return true;
  }

  std::string_view data_;
  std::size_t at_ = 0;
  double x_ = 0, y_ = 0, start_x_ = 0, start_y_ = 0, last_cx_ = 0, last_cy_ = 0;
  bool smooth_ = false;
};

void rounded_square(cairo_t* cr, double side, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, side - r, r, r, -M_PI / 2, 0);
  cairo_arc(cr, side - r, side - r, r, 0, M_PI / 2);
  cairo_arc(cr, r, side - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

}  // namespace

GdkPixbuf* logo_pixbuf(int size) {
  if (size <= 0) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, size / LOGO_UNITS, size / LOGO_UNITS);
  rounded_square(cr, LOGO_UNITS, LOGO_CORNER);
  cairo_set_source_rgb(cr, LOGO_RED[0], LOGO_RED[1], LOGO_RED[2]);
  cairo_fill(cr);
  cairo_new_path(cr);
  PathReader(LOGO_LETTER).trace(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

GList* logo_icon_list() {
  GList* list = nullptr;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    if (GdkPixbuf* icon = logo_pixbuf(size)) list = g_list_append(list, icon);
  }
  return list;
}

}  // namespace rz::shell::gtk
