#include "lib/config_status.h"

#include "app/messages.h"

namespace rz::lib {

// Stands in until the tools' configuration is read.
Result<Json> detect_config_status(const app::AppHandle&, const std::string&) {
  return fail(app::NOT_BUILT_MESSAGE);
}

}  // namespace rz::lib
