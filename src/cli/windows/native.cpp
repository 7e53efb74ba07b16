#include "cli/layout.h"

namespace rz::cli {

const NpmLayout& native_layout() {
  static const WindowsLayout layout;
  return layout;
}

}  // namespace rz::cli
