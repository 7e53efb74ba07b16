// What the downloads ask of the file system; the services themselves are the platform's.
#pragma once

#include <string_view>

#include "platform/output_file.h"

namespace rz::download {

using platform::is_local_file_system;
using platform::keeps_zone_marks;
using platform::move_no_replace;
using platform::OutputFile;
using platform::read_zone_mark;
using platform::system_error_text;
using platform::zone_identifier_path;

// The download security mark: exactly these 26 bytes.
inline constexpr std::string_view ZONE_MARK = "[ZoneTransfer]\r\nZoneId=3\r\n";

// Writes (creates or replaces) the mark on the file; never through a symbolic link.
inline bool write_zone_mark(const std::filesystem::path& path) { return platform::write_zone_mark(path, ZONE_MARK); }

}  // namespace rz::download
