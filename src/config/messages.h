// The user's messages of the tools' configuration: the documents, their files and backups, and
// the requests that name a tool or a site.
#pragma once

#include <string_view>

namespace rz::config {

// Requests.
inline constexpr std::string_view UNKNOWN_APP_MESSAGE = "未知应用";
inline constexpr std::string_view UNKNOWN_SITE_MESSAGE = "未知服务站点";
inline constexpr std::string_view CUSTOM_BASE_URL_NEEDED_MESSAGE = "请填写自定义 Base URL。";
inline constexpr std::string_view CHECK_KEY_AND_MODEL_MESSAGE = "请检查 API Key 和模型名称。";

// Where the files are: a folder setting that is not absolute (after the variable's name), no
// home folder, no local data folder.
inline constexpr std::string_view NOT_ABSOLUTE_SUFFIX = " 应为绝对路径，请检查后重试。";
inline constexpr std::string_view NO_HOME_FOLDER_MESSAGE = "找不到用户目录";
inline constexpr std::string_view NO_LOCAL_DATA_FOLDER_MESSAGE = "找不到本地应用数据目录";

// The files.
inline constexpr std::string_view READ_MESSAGE = "无法读取配置文件，请检查文件权限和 UTF-8 编码。";
inline constexpr std::string_view NOT_REGULAR_MESSAGE = "配置路径是链接或特殊文件，无法安全替换。";
inline constexpr std::string_view CHANGED_MESSAGE = "配置已被其他程序改动。为保护新设置，已停止覆盖。";
inline constexpr std::string_view WRITE_MESSAGE = "无法写入配置，请关闭相关应用并检查目录权限和可用空间。";
inline constexpr std::string_view ROLLBACK_MESSAGE = "配置更新失败，且未能完全回滚。已保留加密备份。";

// The backups and their key.
inline constexpr std::string_view BACKUP_KEY_MESSAGE = "无法访问系统凭据库中的备份密钥，请解锁凭据库后重试。";
inline constexpr std::string_view RANDOM_MESSAGE = "系统随机数不可用，未写入配置。";
inline constexpr std::string_view BACKUP_INVALID_MESSAGE = "无法验证配置备份，请确认备份完整且系统凭据库可用。";
inline constexpr std::string_view NO_BACKUP_MESSAGE = "没有可恢复的配置备份。";

// Documents that cannot be read safely (nothing is written from them).
inline constexpr std::string_view FILE_COUNT_MESSAGE = "配置文件数量异常";
inline constexpr std::string_view CODEX_TOML_MESSAGE = "Codex 的 config.toml 格式异常，请检查后再试，未覆盖原文件。";
inline constexpr std::string_view JSON_MESSAGE = "现有 JSON 配置格式异常或包含重复字段。请检查后再试，未覆盖原文件。";
inline constexpr std::string_view WORKBUDDY_MESSAGE =
    "WorkBuddy 的 models.json 格式异常。请检查自定义模型配置，未覆盖原文件。";

// WorkBuddy's model names.
inline constexpr std::string_view MODEL_PREFIX_MESSAGE = "请输入服务端的模型名称，无需加 custom-local: 前缀。";
inline constexpr std::string_view DUPLICATE_MODEL_MESSAGE =
    "WorkBuddy 已有同名模型。请选择其他模型名称，原有模型已保留。";

// What a write would overwrite, shown before the user confirms it.
inline constexpr std::string_view API_KEY_HELPER_WARNING =
    "将清空并重建 env，包括其中的模型映射和其他变量。顶层 apiKeyHelper 会保留，可能与新凭据冲突。";
inline constexpr std::string_view OLD_ENT_ADDRESS_WARNING =
    "检测到按量版旧地址。若继续使用按量版，请选择按量版并填写 Key。保存时将清空并重建 "
    "env，移除原有模型映射和其他变量。";
inline constexpr std::string_view ENV_REBUILT_WARNING = "将清空并重建 env，移除其中的旧凭据、模型映射和其他变量。";
inline constexpr std::string_view WORKBUDDY_ENTRY_UPDATED_WARNING =
    "将更新 Razozuz 添加的 WorkBuddy 模型和密钥，保留其他模型。";

}  // namespace rz::config
