// The user's messages of the account: signing in, the service's answers, the models and their
// checks, and the configure request.
#pragma once

namespace rz::account {

// The service and the credential store.
inline constexpr const char* CONNECT_FAILED_MESSAGE = "无法连接 Razozuz，请检查网络后重试。";
inline constexpr const char* UNEXPECTED_DATA_MESSAGE = "服务返回了意外的数据，请稍后重试。";
inline constexpr const char* SESSION_EXPIRED_MESSAGE = "登录已失效，请重新登录 Razozuz。";
inline constexpr const char* CREDENTIAL_STORE_MESSAGE = "无法访问系统凭据库。请解锁登录钥匙串或 Windows 凭据管理器。";
inline constexpr const char* WRONG_CREDENTIALS_MESSAGE = "手机号或密码不正确。";
inline constexpr const char* FORBIDDEN_MESSAGE = "当前账号没有操作权限，请在控制台检查账号状态。";
inline constexpr const char* TOO_MANY_MESSAGE = "操作太频繁，请稍后重试。";
// Any other failing status, around its number.
inline constexpr const char* REQUEST_FAILED_PREFIX = "Razozuz 请求失败（";
inline constexpr const char* REQUEST_FAILED_SUFFIX = "），请稍后重试。";
// The name of a signed-in user whose account names none.
inline constexpr const char* UNNAMED_USER = "Razozuz 用户";

// Signing in.
inline constexpr const char* BAD_SIGN_IN_INPUT_MESSAGE = "请输入正确的手机号和密码。";

// The model list and the model check.
inline constexpr const char* ENTER_WHOLE_KEY_MESSAGE = "请输入完整的 API Key。";
inline constexpr const char* MODEL_LIST_TOO_LARGE_MESSAGE = "模型列表过大，请手动填写模型名称。";
inline constexpr const char* GPT_LIST_UNAVAILABLE_MESSAGE = "暂时无法获取 Razozuz 模型列表，可手动填写模型名称。";
inline constexpr const char* CHECK_UNAVAILABLE_MESSAGE = "暂时无法检测模型，可手动填写。";
// The site a model check asked, as its messages name it.
inline constexpr const char* CUSTOM_SITE_LABEL = "自定义站点";
inline constexpr const char* ENT_SITE_LABEL = "按量版";
// No answer from the site: around its label.
inline constexpr const char* SITE_UNREACHABLE_PREFIX = "无法连接";
inline constexpr const char* SITE_UNREACHABLE_SUFFIX = "，可继续手动配置。";
// The site refused the key: after its label.
inline constexpr const char* KEY_REFUSED_SUFFIX = "拒绝了此 Key，请检查站点和密钥。";

// Configuring.
inline constexpr const char* FILL_IN_WHOLE_KEY_MESSAGE = "请填写完整的 API Key。";
inline constexpr const char* KEY_NEEDED_MESSAGE = "请为所选站点填写 API Key。";
inline constexpr const char* UNSUPPORTED_APP_MESSAGE = "不支持的应用";
inline constexpr const char* KEY_STATE_UNKNOWN_MESSAGE = "无法确认原有密钥状态，请稍后重试。";
inline constexpr const char* NOT_RECORDED_MESSAGE = "已写入配置，但无法记录密钥编号，请勿重复配置。";
// A key issued for a configuration that then failed and could not be taken back: after the
// failure's message, around the key's number.
inline constexpr const char* REVOKE_BY_HAND_PREFIX = " 请前往控制台撤销本次未使用的密钥（ID ";
inline constexpr const char* REVOKE_BY_HAND_SUFFIX = "）。";
// Saved: Claude Code reads its settings when it starts.
inline constexpr const char* SAVED_REOPEN_MESSAGE = "配置已保存，重新打开应用即可生效。";
inline constexpr const char* SAVED_MESSAGE = "配置已保存。";

}  // namespace rz::account
