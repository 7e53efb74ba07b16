// The two network settings of tests and private networks (RAZOZUZ_CONNECT_TO and
// RAZOZUZ_CA_FILE), read through the Environment port.
#pragma once

#include "core/http.h"
#include "platform/environment.h"

namespace rz::app {

http::Settings network_settings(const platform::Environment& env);

}  // namespace rz::app
