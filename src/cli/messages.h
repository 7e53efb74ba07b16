// The user's messages of the command-line tools and the apps' roads: detection, the install
// routes, the runner, the terminal, a launch and the PATH repair.
#pragma once

namespace rz::cli {

// The stage texts the page shows while a command-line tool installs.
inline constexpr const char* STAGE_CONFIRM_VERSION = "确认安装版本";
inline constexpr const char* STAGE_CHECK_ENVIRONMENT = "检查本机环境";
inline constexpr const char* STAGE_NPM_MIRROR = "正在从国内镜像下载并安装 CLI";
inline constexpr const char* STAGE_NPM_OFFICIAL = "正在从 npm 官方源下载并安装 CLI";
inline constexpr const char* STAGE_VERIFY = "下载完成，正在验证版本";
inline constexpr const char* STAGE_SWITCH = "版本验证通过，正在切换命令";
inline constexpr const char* STAGE_DONE = "CLI 安装完成，正在确认结果";

// Installing: what stops an install before npm runs.
inline constexpr const char* UPDATE_THROUGH_ORIGIN_MESSAGE = "已存在其他来源或多处安装，请通过原渠道更新。";
inline constexpr const char* NODE_AND_NPM_NEEDED_MESSAGE = "请先安装或修复 Node.js LTS 与 npm，然后重新检测。";
inline constexpr const char* NPM_NOT_DETECTED_MESSAGE = "未检测到 npm";
inline constexpr const char* NPM_NOT_FOUND_MESSAGE = "未找到 npm";
inline constexpr const char* NPM_PREFIX_UNKNOWN_MESSAGE = "无法确认原有 npm 安装位置";
inline constexpr const char* INVALID_VERSION_MESSAGE = "请指定有效的版本号";
inline constexpr const char* RELEASE_VERSION_NEEDED_MESSAGE = "请选择正式版本";
inline constexpr const char* NPM_TOO_OLD_FOR_CLAUDE_MESSAGE = "请先将 npm 升级到 12.1 或更高版本，再安装 Claude Code。";
inline constexpr const char* UNSUPPORTED_CLI_MESSAGE = "不支持的命令行应用";
inline constexpr const char* NO_PROFILE_MESSAGE = "无法定位用户目录";

// The runner.
inline constexpr const char* CANCELLED_INSTALL_MESSAGE = "已取消安装";
inline constexpr const char* START_FAILED_MESSAGE = "无法启动命令，请检查安装路径与权限";
inline constexpr const char* NO_OUTPUT_MESSAGE = "无法读取命令输出";
inline constexpr const char* TIMEOUT_MESSAGE = "操作超时，请检查网络连接后重试";
inline constexpr const char* COMMAND_FAILED_MESSAGE = "命令执行失败，请检查安装权限和网络，或切换下载源后重试。";

// Staging and the swap.
inline constexpr const char* STAGING_WRITE_MESSAGE = "无法写入 npm 安装目录，请检查目录权限。";
inline constexpr const char* FOREIGN_FILES_MESSAGE = "安装目录已有其他文件，已停止更新以保留原配置。";
inline constexpr const char* VERIFY_FAILED_MESSAGE =
    "安装后版本校验失败，请确认 npm 允许平台依赖和安装脚本，或切换下载源重试。";
inline constexpr const char* SWAP_FAILED_MESSAGE =
    "无法替换命令行工具，请检查目录权限。如果文件被占用，请退出对应工具后重试。";
inline constexpr const char* SWAP_INTERRUPTED_PREFIX = "更新中断，已保留原文件，请检查 ";  // + the folder

// A command and the file npm's shim starts.
inline constexpr const char* INVALID_COMMAND_MESSAGE = "无效命令";
inline constexpr const char* UNKNOWN_COMMAND_MESSAGE = "无法识别命令";
inline constexpr const char* COMMAND_ORIGIN_UNKNOWN_MESSAGE = "无法确认命令来源";
inline constexpr const char* NO_PACKAGE_CONFIG_MESSAGE = "找不到 npm 包配置";
inline constexpr const char* ENTRY_UNKNOWN_MESSAGE = "无法确认 npm 命令入口";
inline constexpr const char* ENTRY_OUTSIDE_PACKAGE_MESSAGE = "命令不在应用目录内";
inline constexpr const char* NPM_COMMAND_MISSING_MESSAGE = "找不到 npm 命令，请修复安装。";
inline constexpr const char* NODE_NOT_FOUND_MESSAGE = "未找到 Node.js";
inline constexpr const char* BAD_PATH_ENTRY_MESSAGE = "本机 PATH 包含无效目录";

// The terminal.
inline constexpr const char* NO_TERMINAL_MESSAGE = "无法打开终端，请确认已安装终端程序。";
inline constexpr const char* POWERSHELL_OPEN_FAILED_MESSAGE = "无法打开 Windows PowerShell";
inline constexpr const char* CHOOSE_EXISTING_FOLDER_MESSAGE = "请选择存在的项目文件夹";
inline constexpr const char* COMMAND_NOT_INSTALLED_MESSAGE = "找不到已安装的命令，请重新检测";
inline constexpr const char* LAUNCH_THROUGH_ORIGIN_MESSAGE = "无法确认命令来源，请通过原渠道启动。";
inline constexpr const char* UNSAFE_FOR_TERMINAL_MESSAGE = "文件夹或命令路径包含终端无法安全处理的字符。";

// The PATH repair: the text around the folder to add by hand, and the Windows one.
inline constexpr const char* PATH_FAILED_PREFIX = "添加 PATH 失败，请手动将 ";
inline constexpr const char* PATH_FAILED_SUFFIX = " 加入 PATH。";
inline constexpr const char* WINDOWS_PATH_FAILED_MESSAGE = "添加 PATH 失败，请手动将 %APPDATA%\\npm 加入用户 PATH。";

// The warnings of a detection, joined in this order.
inline constexpr const char* MANY_INSTALLS_WARNING = "检测到多处安装，请先确认终端使用的版本。";
inline constexpr const char* NO_VERSION_WARNING = "找到命令但无法读取版本，请检查安装是否完整。";
inline constexpr const char* OTHER_SOURCE_WARNING = "已有其他来源的安装，请通过原渠道更新。";
inline constexpr const char* NO_NPM_WARNING = "未检测到可用的 npm，请修复 Node.js 安装。";
inline constexpr const char* OLD_NODE_WARNING = "Node.js 版本过低，请安装当前 LTS 版本。";
inline constexpr const char* ADD_COMMAND_FOLDER_WARNING = "请将用户命令目录加入 PATH，再打开新的终端。";
inline constexpr const char* CHECK_PATH_WARNING = "应用已找到命令。若终端无法识别，请检查 PATH。";

// The install routes.
inline constexpr const char* VERSION_CHANGED_MESSAGE = "可用版本已变化，请重新检查更新。";
inline constexpr const char* NODE_BY_VERSION_MANAGER_MESSAGE = "请使用现有版本管理器安装 Node.js。";

// Launch.
inline constexpr const char* LAUNCH_UNSUPPORTED_MESSAGE = "该应用不支持启动";
inline constexpr const char* CHOOSE_FOLDER_MESSAGE = "请选择文件夹。";
inline constexpr const char* FOLDER_UNREADABLE_MESSAGE = "该目录无法访问。";

}  // namespace rz::cli
