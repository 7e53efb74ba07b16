// workspace.json: whether the workspace is switched on and which instruction files the program
// manages. Written compact with names in byte order; read leniently in layout and strictly in
// content.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/secure_fs.h"

namespace rz::workspace {

// The instruction files of the tools, in the order they are processed.
inline constexpr std::array<std::string_view, 3> DEFAULT_INSTRUCTION_FILES = {"AGENTS.md", "CLAUDE.md", "GEMINI.md"};

enum class FileOrigin {
  Created,   // the program made the file and may delete it again once it is empty
  Existing,  // the file was there before; the program never deletes it
};

struct Settings {
  bool enabled = true;
  // By file name, in byte order of the names.
  std::map<std::string, FileOrigin> files;
  bool operator==(const Settings&) const = default;
};

// The settings together with the exact text they were read from (absent: no file yet).
struct StoredSettings {
  std::optional<std::string> text;
  Settings settings;
};

// The settings a text holds; absent when it is malformed.
std::optional<Settings> parse_settings(std::string_view text);

// The compact form: {"enabled":B,"files":{NAME:"Created"|"Existing",...}}.
std::string serialize_settings(const Settings& settings);

// Reads workspace.json; a missing file gives the defaults with no text.
Result<StoredSettings> read_settings(platform::SecureFs& fs, const std::filesystem::path& settings_file);

}  // namespace rz::workspace
