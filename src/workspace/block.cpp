#include "workspace/block.h"

#include <algorithm>

#include "core/text.h"

namespace rz::workspace {

const std::string_view BLOCK_TEXT =
    "\n"
    "## Razozuz 工作区\n"
    "\n"
    "用户主要用 AI 处理日常办公事务，无技术背景。请用通俗的中文沟通，主动完成操作，尽量避免让用户手动执行命令。\n"
    "\n"
    "- 纯咨询无需创建文件夹。继续已有任务时沿用原目录，即使跨天也不用新建。\n"
    "- 每项独立的新任务按本地日期在工作区内创建 `YYYY/MM/DD/任务名称`，作为该任务的根目录。"
    "用简短易懂的中文命名，重名时追加 `-2`、`-3` 等序号。\n"
    "- 在任务根目录下创建 `work` 和 `output`，分别存放过程文件和最终成果。\n"
    "- 保留用户的原始文件，避免误删或覆盖。完成后简要说明成果，并提供可直接打开的文件路径。\n";

namespace {

// Every code point is White_Space (the empty text included); not for malformed UTF-8.
bool is_all_white_space(std::string_view text) {
  auto code_points = decode_utf8(text);
  return code_points && std::ranges::all_of(*code_points, is_unicode_white_space);
}

// The file's line end: that of the first line after the opening marker, or of the first line
// of the file when there is no marker.
std::string_view line_end(std::string_view text, std::size_t region) {
  auto newline = text.find('\n', region);
  if (newline != std::string_view::npos && newline != region && text[newline - 1] == '\r') return "\r\n";
  return "\n";
}

std::string block_with(std::string_view eol) {
  std::string block;
  block.reserve(BLOCK_TEXT.size() + 16);
  for (char c : BLOCK_TEXT) {
    if (c == '\n') {
      block += eol;
    } else {
      block += c;
    }
  }
  return block;
}

// Empty, or nothing but byte order marks: the block then follows without a line end first.
bool is_empty_or_marks_only(std::string_view text) {
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  while (text.starts_with(bom)) text.remove_prefix(bom.size());
  return text.empty();
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto part : parts) out += part;
  return out;
}

}  // namespace

std::optional<std::string> update_instruction_block(std::string_view text, bool insert) {
  const auto start = text.find(BLOCK_START_MARKER);
  const auto region = start == std::string_view::npos ? 0 : start + BLOCK_START_MARKER.size();
  const auto eol = line_end(text, region);
  const auto block = block_with(eol);

  if (start != std::string_view::npos) {
    const auto end = text.find(BLOCK_END_MARKER, region);
    if (end == std::string_view::npos) return std::nullopt;
    const auto before = text.substr(0, start);
    const auto inside = text.substr(region, end - region);
    const auto after = text.substr(end + BLOCK_END_MARKER.size());
    if (insert) {
      if (!is_all_white_space(inside)) return std::nullopt;
      return join({before, BLOCK_START_MARKER, block, BLOCK_END_MARKER, after});
    }
    if (inside != block) return std::nullopt;
    auto kept_before = before;
    if (kept_before.ends_with(eol)) kept_before.remove_suffix(eol.size());
    auto kept_after = after;
    if (kept_after.starts_with(eol)) kept_after.remove_prefix(eol.size());
    // Keep the line end before the block when the lines around it would otherwise run together.
    if (!kept_after.empty() && (kept_before.empty() || !kept_before.ends_with('\n'))) kept_before = before;
    return join({kept_before, kept_after});
  }

  if (!insert) return std::nullopt;
  // A closing marker alone or a marker of another version: the file is somebody else's care.
  if (text.find(BLOCK_MARKER_PREFIX) != std::string_view::npos) return std::nullopt;
  // The guidance pasted without markers.
  if (text.find(trim_unicode_white_space(block)) != std::string_view::npos) return std::nullopt;
  const auto separator = is_empty_or_marks_only(text) ? std::string_view() : eol;
  return join({text, separator, BLOCK_START_MARKER, block, BLOCK_END_MARKER, eol});
}

}  // namespace rz::workspace
