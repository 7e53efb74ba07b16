// The configuration operations of the three tools as the commands use them: the status the
// configure dialog and `detect` show, applying a site and key, restoring the backup, and the
// check whether the key a tool already uses is the one recorded for an issued key.
//
// Every operation takes the process-wide configuration lock for its whole file work and never
// holds it across a network request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "config/tool.h"
#include "core/json.h"
#include "core/result.h"

namespace rz::config {

struct ConfigStatus {
  // None when the files hold no service setting the program recognises.
  std::optional<Site> site;
  std::optional<std::string> custom_base_url;
  // At least one of the tool's files exists (an empty file counts).
  bool has_existing = false;
  // The tool's backup is an existing regular file.
  bool can_restore = false;
  // The overwrite warning that saving would show.
  std::optional<std::string> conflict;
  // The model of the program's own WorkBuddy entry; none for the other tools.
  std::optional<std::string> workbuddy_model;

  bool operator==(const ConfigStatus&) const = default;
};

// {"site", "customBaseUrl"?, "hasExisting", "canRestore", "conflict", "workbuddyModel"?}, in
// this order: "site" and "conflict" are null when absent, the two optional members are left out.
Value serialize_config_status(const ConfigStatus& status);
// The same object with its members in byte order of their names, as `detect` answers it.
Json to_json(const ConfigStatus& status);

// One locked read of the tool's files. With a model (WorkBuddy), the model-name rules are
// checked too; for the other tools the model is ignored.
Result<ConfigStatus> config_status(const app::AppHandle& app, const catalog::AppId& id,
                                   const std::optional<std::string>& model);

// Points the tool of `id` at `site` (the standard or the pay-as-you-go site, or the custom one
// with `base_url`) with `key` and `model`, keeping an encrypted backup of what it replaces.
// Without `confirmed` an overwrite warning is the failure text. Any other site, and none (a
// name the program does not know), is refused with "未知服务站点".
Status apply_configuration(const app::AppHandle& app, const catalog::AppId& id, std::optional<Site> site,
                           std::string_view key, const std::optional<std::string>& model, bool confirmed,
                           const std::optional<std::string>& base_url);

// Puts the tool's files back as they were before the program's latest write and removes the
// backup; refuses when a file was changed after that write.
Status restore_configuration(const app::AppHandle& app, const catalog::AppId& id);

// The key the tool currently uses, when its files point at `site` and the key's lowercase
// hexadecimal SHA-256 equals `fingerprint`; none otherwise.
Result<std::optional<std::string>> reusable_key(const app::AppHandle& app, const catalog::AppId& id, Site site,
                                                std::string_view fingerprint);

// Removes the temporary files that processes of ours, ended during a write (killed, say), left
// in the tools' folders and in the backups folder; one of a running process stays.
void remove_stale_config_temporaries(const platform::Ports& ports);

}  // namespace rz::config
