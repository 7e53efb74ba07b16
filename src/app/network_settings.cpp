#include "app/network_settings.h"

#include "platform/path_text.h"

namespace rz::app {

http::Settings network_settings(const platform::Environment& env) {
  http::Settings settings;
  if (auto connect_to = env.get("RAZOZUZ_CONNECT_TO")) settings.connect_to = std::move(*connect_to);
  if (auto ca_file = env.get("RAZOZUZ_CA_FILE"); ca_file && !ca_file->empty())
    settings.ca_file = platform::path_from_utf8(*ca_file);
  return settings;
}

}  // namespace rz::app
