// The sweep of the installer folder at start-up. (Placeholder until downloads are built.)
#pragma once

#include "app/app_handle.h"

namespace rz::download {

void sweep_installers_at_startup(const app::AppHandle& app);

}  // namespace rz::download
