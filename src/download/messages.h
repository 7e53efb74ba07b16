// The messages of the download engine, the sources and the installer staging.
#pragma once

namespace rz::download {

// Engine: what it answers beside the kind of each failure (`EngineError`). The installer shows
// the user a message of its own for each kind (`installer_download_message`); the cancel
// message is the same for both.
inline constexpr const char* CANCELLED = "已取消下载";
inline constexpr const char* ENGINE_TOO_LARGE = "安装包超过大小限制";
inline constexpr const char* ENGINE_CANNOT_RETRY = "无法重试安装包下载";
inline constexpr const char* ENGINE_CANNOT_RESERVE = "无法预留安装包空间: ";  // + the system's text
inline constexpr const char* ENGINE_SEGMENT_DIED = "分段下载中断: ";          // + how the worker ended
inline constexpr const char* ENGINE_WRITE_FAILED = "无法写入安装包";
inline constexpr const char* ENGINE_REQUEST_FAILED = "安装包下载失败，请检查网络";
inline constexpr const char* ENGINE_BODY_INTERRUPTED = "安装包下载中断";
inline constexpr const char* ENGINE_LENGTH_MISMATCH = "安装包下载长度不符";

// Progress: the retry on one connection, and the words around a download's size and speed.
inline constexpr const char* STAGE_SINGLE_CONNECTION = "正在改用单连接重新下载";
inline constexpr const char* STAGE_DOWNLOADING_AT = "正在下载 · ";  // + size + " · " + speed + " MB/s"

// The latest version.
inline constexpr const char* LATEST_FAILED_MESSAGE = "无法获取最新版本，请切换下载源或检查网络。";
inline constexpr const char* DESKTOP_UPDATES_MESSAGE = "请在桌面应用内检查更新。";

// Sources and client.
inline constexpr const char* NO_INSTALLER_FOR_PLATFORM = "当前平台暂不支持此安装包";
inline constexpr const char* CODEX_APP_APPLE_ONLY = "Codex App 目前仅提供 Apple 芯片版";
inline constexpr const char* CLIENT_INIT_FAILED = "无法初始化下载服务";
inline constexpr const char* NOT_OFFICIAL_SOURCE = "下载地址不在官方来源范围内";

// Installer download and staging.
inline constexpr const char* SHA256_FAILED = "安装包 SHA-256 校验失败，已停止安装";
inline constexpr const char* INSTALLER_WRITE_FAILED = "无法写入安装包，请检查下载目录权限和磁盘空间";
inline constexpr const char* INSTALLER_TOO_LARGE = "安装包超过大小限制，请前往官网下载";
inline constexpr const char* DOWNLOAD_FAILED = "下载失败，请检查网络或使用浏览器从官网下载";
inline constexpr const char* ZONE_MARK_FAILED = "无法保存 Windows 下载安全标记，请检查本机下载目录权限或从官网下载";
// The same on systems other than Windows, where the mark only tells where a file came from.
inline constexpr const char* ORIGIN_MARK_FAILED = "无法保存下载来源标记，请检查下载目录权限或从官网下载";
inline constexpr const char* STAGE_DOWNLOADING = "正在下载安装包";
inline constexpr const char* STAGE_HASHING = "正在校验安装包 SHA-256";

// Node.js release index.
inline constexpr const char* NODE_TEXT_TOO_LARGE = "Node.js 版本文件过大";
inline constexpr const char* NODE_TEXT_NOT_UTF8 = "无法读取 Node.js 版本文件";
inline constexpr const char* NODE_INDEX_UNREADABLE = "无法解析 Node.js 版本列表";
inline constexpr const char* NODE_NO_LTS = "没有找到可用的 Node.js LTS 版本";
inline constexpr const char* NODE_NO_CHECKSUM = "无法获取 Node.js 安装包校验值";

// WorkBuddy release.
inline constexpr const char* WORKBUDDY_RELEASE_FAILED = "无法获取 WorkBuddy 最新版本，请重试或使用浏览器从官网下载";

}  // namespace rz::download
