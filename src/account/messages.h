// The failure texts shared by the account and model-list code.
#pragma once

namespace rz::account {

inline constexpr const char* CONNECT_FAILED_MESSAGE = "无法连接 Razozuz，请检查网络后重试。";
inline constexpr const char* UNEXPECTED_DATA_MESSAGE = "服务返回了意外的数据，请稍后重试。";
inline constexpr const char* SESSION_EXPIRED_MESSAGE = "登录已失效，请重新登录 Razozuz。";
inline constexpr const char* CREDENTIAL_STORE_MESSAGE = "无法访问系统凭据库。请解锁登录钥匙串或 Windows 凭据管理器。";

}  // namespace rz::account
