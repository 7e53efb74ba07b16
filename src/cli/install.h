// The command-line branch of an install: npm into a staging folder beside the tool, the
// staged version checked, then swapped into place.
#pragma once

#include <atomic>
#include <string_view>

#include "app/app_handle.h"
#include "catalog/ids.h"
#include "cli/paths.h"
#include "cli/staging.h"

namespace rz::cli {

// The stage texts the page shows while a command-line tool installs.
inline constexpr const char* STAGE_CONFIRM_VERSION = "确认安装版本";
inline constexpr const char* STAGE_CHECK_ENVIRONMENT = "检查本机环境";
inline constexpr const char* STAGE_NPM_MIRROR = "正在从国内镜像下载并安装 CLI";
inline constexpr const char* STAGE_NPM_OFFICIAL = "正在从 npm 官方源下载并安装 CLI";
inline constexpr const char* STAGE_VERIFY = "下载完成，正在验证版本";
inline constexpr const char* STAGE_SWITCH = "版本验证通过，正在切换命令";
inline constexpr const char* STAGE_DONE = "CLI 安装完成，正在确认结果";

System system_of(const app::AppHandle& app);

Status install_cli(const app::AppHandle& app, const catalog::AppId& id, std::string_view target_version, bool mirror,
                   const std::atomic<bool>& cancel, SwapFiles& files = real_swap_files());

Status verify_staged_version(const System& system, const Staging& staging, const SearchPaths& paths,
                             const catalog::AppId& id, std::string_view target_version);

}  // namespace rz::cli
