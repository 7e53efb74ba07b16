// The configure command's two modes: with the user's own key (key mode), or, on the standard
// site without a key, with a key the account service issues for this user, device and
// application (account mode), recorded so that a later configure reuses it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "catalog/ids.h"
#include "core/json.h"
#include "core/result.h"
#include "platform/credential_store.h"

namespace rz::account {

// The tools' configuration as configure uses it; `AppConfiguration` is the real one.
class ToolConfiguration {
 public:
  virtual ~ToolConfiguration() = default;
  // The overwrite warning saving would show (the status's conflict).
  virtual Result<std::optional<std::string>> conflict(const catalog::AppId& id,
                                                      const std::optional<std::string>& model) = 0;
  virtual Status apply(const catalog::AppId& id, std::optional<catalog::Site> site, std::string_view key,
                       const std::optional<std::string>& model, bool confirmed,
                       const std::optional<std::string>& base_url) = 0;
  // The key the tool uses when its files point at `site` and the key has `fingerprint`.
  virtual Result<std::optional<std::string>> reusable_key(const catalog::AppId& id, catalog::Site site,
                                                          std::string_view fingerprint) = 0;
};

// The tools' files of the running application.
class AppConfiguration final : public ToolConfiguration {
 public:
  explicit AppConfiguration(const app::AppHandle& app) : app_(app) {}
  Result<std::optional<std::string>> conflict(const catalog::AppId& id,
                                              const std::optional<std::string>& model) override;
  Status apply(const catalog::AppId& id, std::optional<catalog::Site> site, std::string_view key,
               const std::optional<std::string>& model, bool confirmed,
               const std::optional<std::string>& base_url) override;
  Result<std::optional<std::string>> reusable_key(const catalog::AppId& id, catalog::Site site,
                                                  std::string_view fingerprint) override;

 private:
  const app::AppHandle& app_;
};

struct ConfigureRequest {
  catalog::AppId id;
  // None for a name that is no site the program knows.
  std::optional<catalog::Site> site;
  std::optional<std::string> key;
  std::optional<std::string> base_url;
  std::optional<std::string> model;
  bool confirmed = false;
};

// The model WorkBuddy gets in account mode when none is given.
inline constexpr std::string_view ACCOUNT_WORKBUDDY_MODEL = "gpt-6.2-sol";

// The record's display name of an application with a configurable tool ("Claude Code",
// "Codex" for both Codex applications, "WorkBuddy"); none for every other id.
std::optional<std::string_view> app_display_name(const catalog::AppId& id);

// The success text of a configure.
std::string saved_message(const catalog::AppId& id);

// "Razozuz Desktop · {os} {device id} · {display name}".
std::string issued_key_name(std::string_view device_id, std::string_view display_name);

// The whole command after the job permit: {"message": text}, or the failure text.
Result<Value> configure(ToolConfiguration& configuration, platform::CredentialStore& store,
                        const ConfigureRequest& request);

}  // namespace rz::account
