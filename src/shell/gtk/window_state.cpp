#include "shell/gtk/window_state.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstddef>

namespace rz::shell::gtk {

bool has_window_manager_state(GdkWindow* window) {
#ifdef GDK_WINDOWING_X11
  return window && GDK_IS_X11_WINDOW(window);
#else
  (void)window;
  return false;
#endif
}

bool window_manager_keeps_above(GdkWindow* window) {
  if (!has_window_manager_state(window)) return false;
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(window, gdk_atom_intern_static_string("_NET_WM_STATE"), gdk_atom_intern_static_string("ATOM"),
                        0, 64, FALSE, &type, &format, &length, &data)) {
    return false;
  }
  // GDK hands an ATOM property over as its own atoms.
  const GdkAtom above = gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE");
  const auto* atoms = reinterpret_cast<const GdkAtom*>(data);
  bool found = false;
  for (std::size_t i = 0; data && i < static_cast<std::size_t>(length) / sizeof(GdkAtom); ++i) {
    found = found || atoms[i] == above;
  }
  g_free(data);
  return found;
}

}  // namespace rz::shell::gtk
