// The guidance block that the program keeps in the workspace's instruction files, between two
// HTML comment markers. Pure text work: the callers read and write the files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rz::workspace {

inline constexpr std::string_view BLOCK_START_MARKER = "<!-- RAZOZUZ:START v1 -->";
inline constexpr std::string_view BLOCK_END_MARKER = "<!-- RAZOZUZ:END -->";
// Shared by the markers of every version.
inline constexpr std::string_view BLOCK_MARKER_PREFIX = "<!-- RAZOZUZ:";

// The guidance between the markers, with "\n" line ends; it begins and ends with a line end,
// so each marker stands on a line of its own.
extern const std::string_view BLOCK_TEXT;

// Adds (insert) or takes out the block in a file's whole text (empty for a missing file).
// Absent when nothing changes: text outside the block is never touched, an edited block is
// neither refreshed nor removed, and the file's own line end is kept, so that removing a block
// this function inserted gives back the original bytes.
std::optional<std::string> update_instruction_block(std::string_view text, bool insert);

}  // namespace rz::workspace
