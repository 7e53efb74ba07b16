// The window manager's view of a window on X11: its _NET_WM_STATE property. GDK reports an
// on-top state only while it has not mapped the window yet, so neither one the window manager
// keeps by its own rules nor one it set on request reaches gdk_window_get_state. Apart from
// gtk_shell.cpp because the X11 headers define names (Status, None) the shell uses.
#pragma once

typedef struct _GdkWindow GdkWindow;

namespace rz::shell::gtk {

// Whether the window lives on X11, where the window manager keeps its state in _NET_WM_STATE.
bool has_window_manager_state(GdkWindow* window);

// Whether its _NET_WM_STATE holds _NET_WM_STATE_ABOVE.
bool window_manager_keeps_above(GdkWindow* window);

}  // namespace rz::shell::gtk
