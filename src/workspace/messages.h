// The texts the workspace answers with.
#pragma once

namespace rz::workspace {

// No usable documents or home folder; the folder is a file or a link; it cannot be read or made.
inline constexpr const char* FOLDER_UNUSABLE_MESSAGE =
    "无法使用 Razozuz 工作区，请检查文稿目录和访问权限，或选择其他文件夹。";
// The local data folder cannot be named, or workspace.json is malformed.
inline constexpr const char* SETTINGS_UNREADABLE_MESSAGE = "无法读取工作区设置，请检查应用数据目录。";
// A workspace file's own attributes cannot be read.
inline constexpr const char* FILE_ACCESS_MESSAGE = "无法访问工作区配置文件，请检查文件权限。";
// A directory, link or special file stands where a workspace file belongs.
inline constexpr const char* FILE_NOT_REGULAR_MESSAGE = "工作区配置路径是链接或特殊文件，无法安全替换。";
// A workspace file cannot be read or is not UTF-8.
inline constexpr const char* FILE_UNREADABLE_MESSAGE = "无法读取工作区设置或整理规则，请检查文件权限和 UTF-8 编码。";
// A step of the write plan could not make its folder, write, flush or commit.
inline constexpr const char* SAVE_FAILED_MESSAGE = "无法保存工作区设置，请检查文件权限和可用空间。";
// A file no longer holds what was read from it.
inline constexpr const char* CHANGED_ELSEWHERE_MESSAGE = "工作区文件已被其他程序修改，请重试。";
// Undoing the finished steps of a failed plan failed too.
inline constexpr const char* UNDO_FAILED_MESSAGE = "未能完整恢复工作区设置，请检查工作区文件后重试。";
// The folder could not be shown in the file manager.
inline constexpr const char* OPEN_FAILED_MESSAGE = "无法打开工作区，请检查文件夹权限。";
// The workspace folder's path is no Unicode text (as the page's reply writer words it).
inline constexpr const char* PATH_NOT_UTF8_MESSAGE = "path contains invalid UTF-8 characters";
// A launch asked for a file that is not one of the instruction files.
inline constexpr const char* NO_WORKSPACE_SUPPORT_MESSAGE = "该工具暂不支持工作区。";

}  // namespace rz::workspace
