// The applications, kinds and service sites the program knows by name, as types. Their texts
// are read here and nowhere else: a request's id and site, and a catalog's ids and kinds,
// become these values once where they are read, and every subsystem switches on the
// enumeration or reads the record. An id that names no built-in application is one of the
// catalog's other command-line tools, the open case, known by its text alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rz::catalog {

enum class Kind { Desktop, Cli, Runtime };

// "desktop", "cli", "runtime".
std::string_view kind_name(Kind kind);
// The kind whose name the text is exactly; none for any other text.
std::optional<Kind> parse_kind(std::string_view text);

// The tools whose configuration files the program writes.
enum class Tool { Claude, Codex, WorkBuddy };

enum class Builtin { CodexApp, Claude, Codex, WorkBuddy, Node };

// Where an install of the application comes from.
enum class InstallRoute {
  Npm,           // its npm package, installed into a staging prefix and swapped in
  NodeLts,       // the latest LTS of the Node.js distribution index, official source or mirror
  VendorUpdate,  // the vendor's update answer, unless the catalog names an asset
  FixedPackage,  // the vendor's one package address, unless the catalog names an asset
};

// Which processor's build the application's download is.
enum class ArchRule {
  X64,     // the x64 build on every machine (it also runs on Arm64 Windows)
  Native,  // the build for this machine's processor
};

struct BuiltinTraits {
  Builtin app;
  std::string_view id;
  // The name the account service's issued key carries ("Codex" for both Codex applications).
  std::string_view display_name;
  Kind kind;
  std::optional<Tool> tool;  // the tool whose files configure it
  InstallRoute route;
  ArchRule arch;
  std::string_view command;  // the command it puts on PATH; empty for a desktop application
  std::string_view package;  // its npm package; empty unless the route is Npm
  std::uint64_t min_node;    // the Node.js major its npm install needs; 0 unless the route is Npm
};

// The five, in the built-in catalog's order.
std::span<const BuiltinTraits> builtin_apps();
const BuiltinTraits& traits(Builtin app);
// The built-in application whose command the text is exactly; none for any other text.
const BuiltinTraits* builtin_with_command(std::string_view command);

// An application id as a typed value: its text, and the record when it names a built-in
// application (compared byte for byte). Two ids are equal when their texts are.
class AppId {
 public:
  AppId() = default;
  explicit AppId(std::string_view text);
  // A built-in application stands wherever an id does.
  AppId(Builtin app);

  const std::string& text() const { return text_; }
  // The record of a built-in application; null for the catalog's other applications.
  const BuiltinTraits* builtin() const { return builtin_; }
  bool is(Builtin app) const { return builtin_ != nullptr && builtin_->app == app; }
  // The record's tool; none for the catalog's other applications.
  std::optional<Tool> tool() const;
  // The record's route; the catalog's other applications are command-line tools, installed by npm.
  InstallRoute route() const;
  // The processor its download is built for: `native_arch` (this machine's) where the record
  // asks for the native build, else "x86_64", the catalog's other applications included.
  std::string_view build_arch(std::string_view native_arch) const;

  friend bool operator==(const AppId& a, const AppId& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
  const BuiltinTraits* builtin_ = nullptr;
};

// The service sites a tool's configuration can point to: the standard site, the pay-as-you-go
// site, a user's own base URL, and a service the program does not own.
enum class Site { Razozuz, Ent, Custom, Other };

// "razozuz", "ent", "custom", "other".
std::string_view site_name(Site site);
// The site whose name the text is exactly; none for any other text.
std::optional<Site> parse_site(std::string_view text);

}  // namespace rz::catalog
