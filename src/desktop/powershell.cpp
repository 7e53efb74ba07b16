#include "desktop/powershell.h"

#include <string>

#include "core/text.h"

namespace rz::desktop {

platform::ScriptCommand powershell_command(const platform::Environment& env, std::string_view script) {
  std::string root = env.get("SystemRoot").value_or("C:\\Windows");
  platform::ScriptCommand command;
  command.program = root + "\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
  command.args = {"-NoLogo", "-NoProfile", "-NonInteractive", "-Command", std::string(script)};
  command.hide_window = true;
  return command;
}

std::string script_output_text(std::string_view bytes) {
  std::string text;
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len > 0 && i + len <= bytes.size() && is_valid_utf8(bytes.substr(i, len))) {
      text.append(bytes.substr(i, len));
      i += len;
      continue;
    }
    text += "\xEF\xBF\xBD";
    ++i;
    while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 && len > 1) {
      ++i;
      --len;
    }
  }
  return std::string(trim_unicode_white_space(text));
}

}  // namespace rz::desktop
