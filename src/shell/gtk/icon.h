// The program's own icon, drawn with cairo: the product logo (a red rounded square with a white
// "R"). It needs no image loader and no file, so every build has it.
#pragma once

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GList GList;

namespace rz::shell::gtk {

// The logo at `size` x `size` pixels, premultiplied colours turned back into plain RGBA. The
// caller owns the reference. Null only when cairo cannot make a surface of that size.
GdkPixbuf* logo_pixbuf(int size);

// The logo at the sizes a window manager picks from (16 to 256 pixels), for
// gtk_window_set_icon_list; free with g_list_free_full(list, g_object_unref).
GList* logo_icon_list();

}  // namespace rz::shell::gtk
