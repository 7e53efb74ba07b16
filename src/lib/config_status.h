// The configuration state that `detect` adds for the configurable tools.
#pragma once

#include <string>

#include "app/app_handle.h"
#include "catalog/ids.h"
#include "core/json.h"
#include "core/result.h"

namespace rz::lib {

// In the member order the configuration status fixes.
Result<Value> detect_config_status(const app::AppHandle& app, const catalog::AppId& id);

}  // namespace rz::lib
