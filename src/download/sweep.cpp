#include "download/sweep.h"

namespace rz::download {

void sweep_installers_at_startup(const app::AppHandle&) {}

}  // namespace rz::download
