// The user's messages of installer verification, application lookup, the lifecycle actions
// and the install branches.
#pragma once

namespace rz::desktop {

// Verification.
inline constexpr const char* NO_SIGNATURE = "安装包缺少 Windows 数字签名，已停止安装";
inline constexpr const char* BAD_DIGEST = "安装包内容与数字签名不符，已停止安装";
inline constexpr const char* SIGNATURE_INVALID = "Windows 无法确认安装包签名有效，请检查系统时间和证书信任状态";
inline constexpr const char* WRONG_PUBLISHER = "安装包签名发布者与预期不符，已停止安装";
inline constexpr const char* VERIFY_START_FAILED = "无法启动 Windows PowerShell 验证安装包签名";
inline constexpr const char* VERIFY_SCRIPT_FAILED = "Windows PowerShell 无法读取安装包签名，请从官网下载";
inline constexpr const char* CODEX_PACKAGE_MISMATCH = "Codex App 安装包的应用标识、发布者或架构不符，已停止安装";

// Lifecycle.
inline constexpr const char* UNKNOWN_DESKTOP_APP = "无法识别桌面应用";
inline constexpr const char* POWERSHELL_START_FAILED = "无法启动 Windows PowerShell";
inline constexpr const char* QUIT_REFUSED = "无法自动退出应用。请保存工作并在应用内或系统托盘中退出后重试。";
inline constexpr const char* FORCE_FAILED = "无法安全结束应用。";
inline constexpr const char* APP_ACCESS_FAILED = "无法访问 Windows 应用，请检查安装状态";
inline constexpr const char* RUNNING_STATE_UNKNOWN = "无法确认桌面应用运行状态";
inline constexpr const char* STILL_RUNNING = "应用仍在运行。";
inline constexpr const char* RESTART_NOT_INSTALLED = "未找到已安装的应用，请检查安装位置。";
inline constexpr const char* NOT_INSTALLED = "未找到已安装的应用";
inline constexpr const char* RESTART_UNCONFIRMED = "未能确认应用已重新启动，请检查系统提示或手动打开应用。";
inline constexpr const char* INSTALLED_WITHOUT_VERSION = "已安装";

// Finishing and the branches.
inline constexpr const char* OPEN_FAILED_PREFIX = "安装包已下载，请手动打开 ";  // + the path
inline constexpr const char* CHECK_INTERRUPTED = "安装包校验意外中断";
inline constexpr const char* STAGE_NODE_LTS = "正在获取 Node.js LTS 版本";
inline constexpr const char* STAGE_WORKBUDDY_LATEST = "正在获取 WorkBuddy 最新版本";
inline constexpr const char* STAGE_ALTERNATE_SOURCE = "正在尝试备用下载源";
inline constexpr const char* STAGE_VERIFYING = "正在验证安装包和发布者签名";
inline constexpr const char* STAGE_INSPECTING = "正在检查应用安装状态";
inline constexpr const char* STAGE_OPENING = "安装包验证通过，正在打开安装程序";
// A command of the user's own stands where the runtime's link goes: the text around its path.
inline constexpr const char* FOREIGN_COMMAND_PREFIX = "用户命令目录中的 ";
inline constexpr const char* FOREIGN_COMMAND_SUFFIX =
    " 不是 Razozuz 安装的，为免覆盖，无法在此安装 Node.js。请移走或改名该文件后重试。";
// Where the runtime is unpacked instead of opened (phase "opening" all the same).
inline constexpr const char* STAGE_UNPACKING = "安装包校验通过，正在解压到当前用户目录";

}  // namespace rz::desktop
