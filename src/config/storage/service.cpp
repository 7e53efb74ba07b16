#include "config/service.h"

#include "app/data_lock.h"
#include "catalog/base_url.h"
#include "config/documents/overwrite_warning.h"
#include "config/documents/site_detection.h"
#include "config/documents/tool_documents.h"
#include "config/documents/workbuddy_entries.h"
#include "config/documents/writers.h"
#include "config/messages.h"
#include "config/storage/backup.h"
#include "config/storage/files.h"
#include "config/storage/paths.h"
#include "core/crypto.h"
#include "core/text.h"
#include "platform/temporary_files.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace rz::config {
namespace {

constexpr std::string_view CHAT_COMPLETIONS_PATH = "/chat/completions";

// Held from the read to the last write of a configure or restore, so that another of our
// processes writing the same tool waits for it instead of overwriting it.
Status lock_config_writes(const app::AppHandle& app, app::DataLock::Guard& held) {
  return held.across_processes(app.ports().fs, app.ports().folders, WRITE_MESSAGE);
}

Result<ConfigPaths> paths_for(const app::AppHandle& app, const catalog::AppId& id) {
  Tool tool = RZ_TRY(tool_for_app(id));
  return config_paths(tool, app.ports().env, app.ports().folders);
}

// The address the tool is to use on the site.
Result<std::string> resolve_url(Tool tool, std::optional<Site> site, const std::optional<std::string>& base_url) {
  if (site == Site::Custom) {
    if (!base_url) return fail(std::string(CUSTOM_BASE_URL_NEEDED_MESSAGE));
    std::string url = RZ_TRY(catalog::parse_base_url(*base_url));
    if (tool != Tool::WorkBuddy) return url;
    // WorkBuddy takes the full chat-completions address.
    if (url.ends_with(CHAT_COMPLETIONS_PATH) &&
        std::string_view(url).substr(0, url.size() - CHAT_COMPLETIONS_PATH.size()).find("://") !=
            std::string_view::npos)
      return url;
    return catalog::parse_base_url(url + std::string(CHAT_COMPLETIONS_PATH));
  }
  if (site == Site::Razozuz || site == Site::Ent) return service_base_url(tool, *site);
  return fail(std::string(UNKNOWN_SITE_MESSAGE));
}

std::optional<std::string> trimmed_model(const std::optional<std::string>& model) {
  if (!model) return std::nullopt;
  std::string_view trimmed = trim_unicode_white_space(*model);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

bool key_is_acceptable(std::string_view key) {
  if (key.empty()) return false;
  for (unsigned char c : key)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

bool model_is_acceptable(const std::optional<std::string>& model) {
  if (!model) return true;
  auto code_points = decode_utf8(*model);
  if (!code_points) return false;
  for (char32_t c : *code_points)
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  return true;
}

// Whether the backup path names an existing regular file, links followed; none when that
// cannot be told.
std::optional<bool> backup_is_regular_file(platform::SecureFs& fs, const std::filesystem::path& backup) {
  auto info = fs.stat(backup);
  if (!info) return std::nullopt;
  if (!*info) return false;
  if ((*info)->kind != platform::EntryKind::Link) return (*info)->kind == platform::EntryKind::Regular;
  // Only the answer is taken from the link's target; nothing is ever read or written through it.
  std::error_code error;
  const auto target = std::filesystem::status(backup, error);
  if (target.type() == std::filesystem::file_type::not_found) return false;
  if (error) return std::nullopt;
  return target.type() == std::filesystem::file_type::regular;
}

// A new backup key may be made only while the tool has no backup that an existing key might
// open; a backup path that cannot be examined counts as holding one.
bool may_create_backup_key(platform::SecureFs& fs, const std::filesystem::path& backup) {
  auto regular = backup_is_regular_file(fs, backup);
  return regular && !*regular;
}

bool same_contents(const Contents& previous, const std::vector<std::string>& next) {
  if (previous.size() != next.size()) return false;
  for (std::size_t i = 0; i < next.size(); ++i)
    if (!previous[i] || *previous[i] != next[i]) return false;
  return true;
}

Status apply_locked(const app::AppHandle& app, app::DataLock::Guard& held, const catalog::AppId& id,
                    std::optional<Site> site, std::string_view key, const std::optional<std::string>& model,
                    bool confirmed, const std::optional<std::string>& base_url) {
  platform::SecureFs& fs = app.ports().fs;
  Tool tool = RZ_TRY(tool_for_app(id));
  ConfigPaths paths = RZ_TRY(config_paths(tool, app.ports().env, app.ports().folders));
  const std::string url = RZ_TRY(resolve_url(tool, site, base_url));
  const std::optional<std::string> chosen_model = trimmed_model(model);
  if (!key_is_acceptable(key) || !model_is_acceptable(chosen_model))
    return fail(std::string(CHECK_KEY_AND_MODEL_MESSAGE));

  RZ_CHECK(lock_config_writes(app, held));
  Contents previous = RZ_TRY(read_tool_files(fs, paths.files));
  ToolDocuments documents = RZ_TRY(parse_documents(tool, previous));
  if (!confirmed) {
    if (auto warning = overwrite_warning(documents)) return fail(*warning);
  }
  std::vector<std::string> texts = RZ_TRY(write_documents(std::move(documents), *site, url, key, chosen_model));
  if (same_contents(previous, texts)) return ok();

  const std::string secret = RZ_TRY(backup_key(app.ports().credentials, may_create_backup_key(fs, paths.backup)));
  Contents next(std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
  texts.clear();
  return write_with_backup(fs, paths, std::move(previous), std::move(next), secret);
}

Status restore_locked(const app::AppHandle& app, app::DataLock::Guard& held, const catalog::AppId& id) {
  platform::SecureFs& fs = app.ports().fs;
  ConfigPaths paths = RZ_TRY(paths_for(app, id));
  RZ_CHECK(lock_config_writes(app, held));
  // The key first: without it no backup could be told apart from a damaged one.
  const std::string key = RZ_TRY(backup_key(app.ports().credentials, false));
  auto backup_text = RZ_TRY(read_config_file(fs, paths.backup));
  if (!backup_text) return fail(std::string(NO_BACKUP_MESSAGE));
  const std::string plaintext = RZ_TRY(open_backup(key, paths.stem, *backup_text));
  BackupRecord record = RZ_TRY(parse_backup_record(plaintext));

  std::vector<std::filesystem::path> files = paths.files;
  // A Codex backup of config.toml alone leaves auth.json as it is.
  if (paths.tool == Tool::Codex && record.previous.size() == 1) files.resize(1);
  Contents current = RZ_TRY(read_tool_files(fs, files));
  if (current.size() != record.previous.size() || current.size() != record.digests.size())
    return fail(std::string(BACKUP_INVALID_MESSAGE));
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (current[i] == record.previous[i]) continue;
    if (sha256_hex(current[i]) != record.digests[i]) return fail(std::string(CHANGED_MESSAGE));
  }

  std::vector<WritePlanEntry> plan;
  for (std::size_t i = 0; i < files.size(); ++i) plan.push_back({files[i], current[i], record.previous[i]});
  plan.push_back({paths.backup, *backup_text, std::nullopt});
  return apply_write_plan(fs, plan);
}

Result<ConfigStatus> status_locked(const app::AppHandle& app, const catalog::AppId& id,
                                   const std::optional<std::string>& model) {
  platform::SecureFs& fs = app.ports().fs;
  ConfigPaths paths = RZ_TRY(paths_for(app, id));
  Contents contents = RZ_TRY(read_tool_files(fs, paths.files));
  ToolDocuments documents = RZ_TRY(parse_documents(paths.tool, contents));
  if (model) RZ_CHECK(check_workbuddy_model(documents, *model));

  ConfigStatus status;
  SiteDetection detection = detect_site(documents);
  status.site = std::move(detection.site);
  status.custom_base_url = std::move(detection.custom_base_url);
  for (const auto& content : contents) status.has_existing = status.has_existing || content.has_value();
  status.can_restore = backup_is_regular_file(fs, paths.backup).value_or(false);
  status.conflict = overwrite_warning(documents);
  status.workbuddy_model = workbuddy_model(documents);
  return status;
}

Result<std::optional<std::string>> reusable_key_locked(const app::AppHandle& app, const catalog::AppId& id, Site site,
                                                       std::string_view fingerprint) {
  Tool tool = RZ_TRY(tool_for_app(id));
  ConfigPaths paths = RZ_TRY(config_paths(tool, app.ports().env, app.ports().folders));
  RZ_CHECK(service_base_url(tool, site));
  Contents contents = RZ_TRY(read_tool_files(app.ports().fs, paths.files));
  ToolDocuments documents = RZ_TRY(parse_documents(tool, contents));
  auto key = current_key(documents);
  if (!key) return std::optional<std::string>();
  auto detected = detected_site(documents);
  if (!detected || *detected != site) return std::optional<std::string>();
  if (rz::sha256_hex(*key) != fingerprint) return std::optional<std::string>();
  return key;
}

}  // namespace

Value serialize_config_status(const ConfigStatus& status) {
  Value out = Value::object();
  out["site"] = status.site ? Value(std::string(catalog::site_name(*status.site))) : Value(nullptr);
  if (status.custom_base_url) out["customBaseUrl"] = *status.custom_base_url;
  out["hasExisting"] = status.has_existing;
  out["canRestore"] = status.can_restore;
  out["conflict"] = status.conflict ? Value(*status.conflict) : Value(nullptr);
  if (status.workbuddy_model) out["workbuddyModel"] = *status.workbuddy_model;
  return out;
}

Json to_json(const ConfigStatus& status) { return Json(serialize_config_status(status)); }

Result<ConfigStatus> config_status(const app::AppHandle& app, const catalog::AppId& id,
                                   const std::optional<std::string>& model) {
  auto held = RZ_TRY(app::config_lock().take());
  return status_locked(app, id, model);
}

Status apply_configuration(const app::AppHandle& app, const catalog::AppId& id, std::optional<Site> site,
                           std::string_view key, const std::optional<std::string>& model, bool confirmed,
                           const std::optional<std::string>& base_url) {
  auto held = RZ_TRY(app::config_lock().take());
  return apply_locked(app, held, id, site, key, model, confirmed, base_url);
}

Status restore_configuration(const app::AppHandle& app, const catalog::AppId& id) {
  auto held = RZ_TRY(app::config_lock().take());
  return restore_locked(app, held, id);
}

Result<std::optional<std::string>> reusable_key(const app::AppHandle& app, const catalog::AppId& id, Site site,
                                                std::string_view fingerprint) {
  auto held = RZ_TRY(app::config_lock().take());
  return reusable_key_locked(app, id, site, fingerprint);
}

void remove_stale_config_temporaries(const platform::Ports& ports) {
  std::set<std::filesystem::path> folders;
  for (Tool tool : ALL_TOOLS) {
    auto paths = config_paths(tool, ports.env, ports.folders);
    if (!paths) continue;
    for (const auto& file : paths->files) folders.insert(file.parent_path());
    folders.insert(paths->backup.parent_path());
  }
  for (const auto& folder : folders) platform::remove_stale_temporaries(ports.fs, folder);
}

}  // namespace rz::config
