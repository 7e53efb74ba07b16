// The user's messages of the install routes and of a launch.
#pragma once

namespace rz::cli {

// Install.
inline constexpr const char* VERSION_CHANGED_MESSAGE = "可用版本已变化，请重新检查更新。";
inline constexpr const char* NODE_BY_VERSION_MANAGER_MESSAGE = "请使用现有版本管理器安装 Node.js。";

// Launch.
inline constexpr const char* LAUNCH_UNSUPPORTED_MESSAGE = "该应用不支持启动";
inline constexpr const char* NO_WORKSPACE_SUPPORT_MESSAGE = "该工具暂不支持工作区。";
inline constexpr const char* CHOOSE_FOLDER_MESSAGE = "请选择文件夹。";
inline constexpr const char* FOLDER_UNREADABLE_MESSAGE = "该目录无法访问。";

}  // namespace rz::cli
