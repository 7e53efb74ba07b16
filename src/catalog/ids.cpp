/*
 * Holds the constant tables behind the typed names and answers the lookups from them. Going from
 * an enumerator to its text or record indexes a table by the enumerator's value, and going from
 * text back scans the same table for an exact match, so each table must follow its enumeration's
 * order. An AppId resolves its text once, at construction, and then keeps a pointer into the
 * static table. Its other answers read that record, or fall back when the pointer is null.
 */
#include "catalog/ids.h"

#include <array>

namespace rz::catalog {
namespace {

constexpr std::array<BuiltinTraits, 5> BUILTIN_APPS = {{
    {Builtin::CodexApp, "codex-app", "Codex", Kind::Desktop, Tool::Codex, InstallRoute::FixedPackage, ArchRule::Native,
     "", "", 0},
    {Builtin::Claude, "claude", "Claude Code", Kind::Cli, Tool::Claude, InstallRoute::Npm, ArchRule::X64, "claude",
     "@anthropic-ai/claude-code", 18},
    {Builtin::Codex, "codex", "Codex", Kind::Cli, Tool::Codex, InstallRoute::Npm, ArchRule::X64, "codex",
     "@openai/codex", 16},
    {Builtin::WorkBuddy, "workbuddy", "WorkBuddy", Kind::Desktop, Tool::WorkBuddy, InstallRoute::VendorUpdate,
     ArchRule::X64, "", "", 0},
    {Builtin::Node, "node", "Node.js", Kind::Runtime, std::nullopt, InstallRoute::NodeLts, ArchRule::X64, "node", "",
     0},
}};

// `traits` reads the table by the enumeration's value.
constexpr bool in_enumeration_order() {
  for (std::size_t i = 0; i < BUILTIN_APPS.size(); ++i) {
    if (static_cast<std::size_t>(BUILTIN_APPS[i].app) != i) return false;
  }
  return true;
}
static_assert(in_enumeration_order());

// Indexed by enumerator value with no compile-time check, so positions must match the enumeration:
// Kind::Cli is 1 and reads "cli".
constexpr std::array<std::string_view, 3> KIND_NAMES = {"desktop", "cli", "runtime"};
constexpr std::array<std::string_view, 4> SITE_NAMES = {"razozuz", "ent", "custom", "other"};

template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& names, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == text) return i;
  }
  return std::nullopt;
}

const BuiltinTraits* builtin_with_id(std::string_view id) {
  for (const BuiltinTraits& app : BUILTIN_APPS) {
    if (app.id == id) return &app;
  }
  return nullptr;
}

}  // namespace

std::string_view kind_name(Kind kind) { return KIND_NAMES[static_cast<std::size_t>(kind)]; }

std::optional<Kind> parse_kind(std::string_view text) {
  auto index = index_of(KIND_NAMES, text);
  if (!index) return std::nullopt;
  return static_cast<Kind>(*index);
}

std::span<const BuiltinTraits> builtin_apps() { return BUILTIN_APPS; }

const BuiltinTraits& traits(Builtin app) { return BUILTIN_APPS[static_cast<std::size_t>(app)]; }

const BuiltinTraits* builtin_with_command(std::string_view command) {
  // Desktop rows have an empty command, so without this guard an empty text would match the first
  // of them, CodexApp.
  if (command.empty()) return nullptr;
  for (const BuiltinTraits& app : BUILTIN_APPS) {
    if (app.command == command) return &app;
  }
  return nullptr;
}

// `text_` is declared before `builtin_`, so it is already built when the lookup reads it.
AppId::AppId(std::string_view text) : text_(text), builtin_(builtin_with_id(text_)) {}

AppId::AppId(Builtin app) : text_(traits(app).id), builtin_(&traits(app)) {}

std::optional<Tool> AppId::tool() const {
  if (!builtin_) return std::nullopt;
  return builtin_->tool;
}

InstallRoute AppId::route() const { return builtin_ ? builtin_->route : InstallRoute::Npm; }

std::string_view site_name(Site site) { return SITE_NAMES[static_cast<std::size_t>(site)]; }

std::optional<Site> parse_site(std::string_view text) {
  auto index = index_of(SITE_NAMES, text);
  if (!index) return std::nullopt;
  return static_cast<Site>(*index);
}

// With "aarch64" as the native name, `codex-app` answers "aarch64" and `claude` answers "x86_64".
// The result may view the caller's own text, which must outlive it.
std::string_view AppId::build_arch(std::string_view native_arch) const {
  return builtin_ != nullptr && builtin_->arch == ArchRule::Native ? native_arch : "x86_64";
}

}  // namespace rz::catalog
