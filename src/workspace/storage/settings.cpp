#include "workspace/storage/settings.h"

#include <set>
#include <vector>

#include "core/json.h"
#include "workspace/messages.h"
#include "workspace/storage/files.h"

namespace rz::workspace {
namespace {

// Walks the document once: the top level must be an object holding `enabled` (a boolean) and
// `files` (an object of "Created"/"Existing" strings) exactly once each; other members are
// skipped whatever they hold.
class SettingsReader final : public nlohmann::json_sax<Json> {
 public:
  Settings settings;

  bool complete() const { return done_ && seen_.contains("enabled") && seen_.contains("files"); }

  bool null() override { return unread(); }
  bool boolean(bool value) override {
    if (in_top() && key_ == "enabled") {
      settings.enabled = value;
      return true;
    }
    return unread();
  }
  bool number_integer(number_integer_t) override { return unread(); }
  bool number_unsigned(number_unsigned_t) override { return unread(); }
  bool number_float(number_float_t, const string_t&) override { return unread(); }
  bool binary(binary_t&) override { return false; }

  bool string(string_t& value) override {
    if (in_files()) {
      if (value == "Created") {
        settings.files[key_] = FileOrigin::Created;
      } else if (value == "Existing") {
        settings.files[key_] = FileOrigin::Existing;
      } else {
        return false;
      }
      return true;
    }
    return unread();
  }

  bool start_object(std::size_t) override {
    if (stack_.empty()) {
      if (done_) return false;
      stack_.push_back(Level::Top);
    } else if (in_top() && key_ == "files") {
      stack_.push_back(Level::Files);
    } else if (unread()) {
      stack_.push_back(Level::Skipped);
    } else {
      return false;
    }
    return true;
  }

  bool key(string_t& name) override {
    if (in_top() && !seen_.insert(name).second) return false;
    key_ = name;
    return true;
  }

  bool end_object() override {
    if (stack_.back() == Level::Top) done_ = true;
    stack_.pop_back();
    return true;
  }

  bool start_array(std::size_t) override {
    if (!unread()) return false;
    stack_.push_back(Level::Skipped);
    return true;
  }

  bool end_array() override {
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Level { Top, Files, Skipped };

  bool in_top() const { return !stack_.empty() && stack_.back() == Level::Top; }
  bool in_files() const { return !stack_.empty() && stack_.back() == Level::Files; }
  bool in_skipped() const { return !stack_.empty() && stack_.back() == Level::Skipped; }

  // A value that is allowed only as a member we do not read (or inside one).
  bool unread() const { return in_skipped() || (in_top() && key_ != "enabled" && key_ != "files"); }

  std::vector<Level> stack_;
  std::set<std::string> seen_;
  std::string key_;
  bool done_ = false;
};

const char* origin_name(FileOrigin origin) { return origin == FileOrigin::Created ? "Created" : "Existing"; }

}  // namespace

std::optional<Settings> parse_settings(std::string_view text) {
  // Strict as parse_json: a byte order mark or a NUL byte makes the file malformed.
  SettingsReader reader;
  if (!CountedText(text).sax_parse<Json>(reader) || !reader.complete()) return std::nullopt;
  return reader.settings;
}

std::string serialize_settings(const Settings& settings) {
  std::string out = settings.enabled ? "{\"enabled\":true,\"files\":{" : "{\"enabled\":false,\"files\":{";
  bool first = true;
  for (const auto& [name, origin] : settings.files) {
    if (!first) out += ',';
    first = false;
    out += Json(name).dump(-1, ' ', false, Json::error_handler_t::replace);
    out += ':';
    out += '"';
    out += origin_name(origin);
    out += '"';
  }
  out += "}}";
  return out;
}

Result<StoredSettings> read_settings(platform::SecureFs& fs, const std::filesystem::path& settings_file) {
  auto text = RZ_TRY(read_workspace_file(fs, settings_file));
  if (!text) return StoredSettings{};
  auto settings = parse_settings(*text);
  if (!settings) return fail(SETTINGS_UNREADABLE_MESSAGE);
  return StoredSettings{std::move(text), std::move(*settings)};
}

}  // namespace rz::workspace
