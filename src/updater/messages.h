// The self-update's messages, as the updates page shows them.
#pragma once

namespace rz::updater {

inline constexpr const char* NO_CHANNEL_MESSAGE = "该构建未配置签名更新渠道。";
inline constexpr const char* BAD_BASE_MESSAGE = "Razozuz 更新地址无效。";
inline constexpr const char* BAD_CONFIG_MESSAGE = "更新配置无效。";
inline constexpr const char* NO_PACKAGE_MESSAGE = "暂无适用于当前系统架构的更新包。";
inline constexpr const char* CHECK_FAILED_MESSAGE = "无法检查 Razozuz 更新，请稍后重试。";
inline constexpr const char* BAD_PACKAGE_MESSAGE = "Razozuz 更新包地址或签名无效。";
inline constexpr const char* VERSION_CHANGED_MESSAGE = "更新版本已变化，请重新检查。";
inline constexpr const char* DOWNLOAD_FAILED_MESSAGE = "Razozuz 更新下载失败，请检查网络后重试。";
inline constexpr const char* INSTALL_FAILED_MESSAGE = "更新签名验证或安装失败，请稍后重试或前往官网。";

// The stages of the "self" progress.
inline constexpr const char* STAGE_CONFIRMING = "正在确认更新版本";
inline constexpr const char* STAGE_DOWNLOADING = "下载 Razozuz 更新";
inline constexpr const char* STAGE_INSTALLING = "正在校验并安装";

}  // namespace rz::updater
