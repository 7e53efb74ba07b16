#include "desktop/verify.h"

#include "core/text.h"
#include "desktop/messages.h"
#include "desktop/powershell.h"
#include "desktop/scripts.h"
#include "download/installer.h"
#include "platform/path_text.h"

namespace rz::desktop {
namespace {

constexpr std::uint32_t code(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

TrustVerdict verdict_for_trust_error(std::int32_t value) {
  switch (code(value)) {
    case 0x80004001u:  // E_NOTIMPL
    case 0x80092012u:  // CRYPT_E_NO_REVOCATION_CHECK
    case 0x80092013u:  // CRYPT_E_REVOCATION_OFFLINE
    case 0x80096001u:  // TRUST_E_SYSTEM_ERROR
    case 0x800B0001u:  // TRUST_E_PROVIDER_UNKNOWN
    case 0x800B0002u:  // TRUST_E_ACTION_UNKNOWN
    case 0x800B0003u:  // TRUST_E_SUBJECT_FORM_UNKNOWN
    case 0x800B010Eu:  // CERT_E_REVOCATION_FAILURE
      return TrustVerdict::undecided();
    case 0x800B0100u:  // TRUST_E_NOSIGNATURE
      return TrustVerdict::rejected(NO_SIGNATURE);
    case 0x80096010u:  // TRUST_E_BAD_DIGEST
      return TrustVerdict::rejected(BAD_DIGEST);
    default: return TrustVerdict::rejected(SIGNATURE_INVALID);
  }
}

TrustVerdict match_workbuddy_publisher(std::string_view name) {
  for (auto publisher : WORKBUDDY_PUBLISHERS) {
    if (equal_ignoring_ascii_case(name, publisher)) return TrustVerdict::verified();
  }
  return TrustVerdict::rejected(WRONG_PUBLISHER);
}

bool is_codex_family(std::string_view family) {
  for (auto entry : CODEX_FAMILIES)
    if (family == entry) return true;
  return false;
}

const char* authenticode_exit_message(int exit_code) {
  switch (exit_code) {
    case 0: return nullptr;
    case 10: return NO_SIGNATURE;
    case 11: return BAD_DIGEST;
    case 12: return SIGNATURE_INVALID;
    case 13: return WRONG_PUBLISHER;
    default: return VERIFY_SCRIPT_FAILED;
  }
}

TrustVerdict native_trust_check(platform::TrustService& trust, const catalog::AppId& id,
                                const std::filesystem::path& file) {
  if (!id.is(catalog::Builtin::CodexApp) && !id.is(catalog::Builtin::WorkBuddy)) return TrustVerdict::undecided();
  const bool workbuddy = id.is(catalog::Builtin::WorkBuddy);
  platform::SignatureCheck check = trust.check_signature(file, workbuddy);
  if (check.status != 0) return verdict_for_trust_error(check.status);
  if (!workbuddy) return TrustVerdict::verified();
  using Signer = platform::SignatureCheck::Signer;
  switch (check.signer) {
    case Signer::Unreadable:
    case Signer::NoName: return TrustVerdict::undecided();
    case Signer::Failed:
      return check.signer_error != 0 ? verdict_for_trust_error(check.signer_error) : TrustVerdict::undecided();
    case Signer::NameTooLong: return TrustVerdict::rejected(WRONG_PUBLISHER);
    case Signer::Named: return match_workbuddy_publisher(check.signer_name);
  }
  return TrustVerdict::undecided();
}

bool codex_identity_fits(const PackageIdentity& identity, std::string_view arch) {
  if (!is_codex_family(identity.family_name)) return false;
  if (arch == "x86_64") return identity.architecture == APPX_ARCH_X64;
  if (arch == "aarch64") return identity.architecture == APPX_ARCH_ARM64;
  return false;
}

bool check_codex_package(const std::filesystem::path& file, std::string_view arch) {
  auto identity = read_msix_identity(file);
  return identity && codex_identity_fits(*identity, arch);
}

Status verify_installer(const platform::DesktopPorts& ports, const catalog::AppId& id,
                        const std::filesystem::path& file, std::string_view arch) {
  TrustVerdict verdict = native_trust_check(ports.trust, id, file);
  if (verdict.kind == TrustVerdict::Kind::Rejected) return fail(verdict.message);
  if (verdict.kind == TrustVerdict::Kind::Undecided) {
    platform::ScriptCommand command = powershell_command(ports.env, AUTHENTICODE_SCRIPT);
    std::string publishers;
    for (auto p : WORKBUDDY_PUBLISHERS) {
      if (!publishers.empty()) publishers += "|";
      publishers += p;
    }
    command.env["RAZOZUZ_WORKBUDDY_PUBLISHERS"] = publishers;
    command.env["RAZOZUZ_PRODUCT"] = id.text();
    command.env["RAZOZUZ_INSTALLER"] = platform::utf8_from_path(file);
    platform::ScriptRun run = ports.scripts.run(command, VERIFY_SCRIPT_TIMEOUT);
    if (run.ending == platform::ScriptRun::Ending::StartFailed) return fail(VERIFY_START_FAILED);
    // A killed script (time-out) counts as any other exit code.
    int exit_code = run.ending == platform::ScriptRun::Ending::Exited ? run.exit_code : -1;
    if (const char* message = authenticode_exit_message(exit_code)) return fail(message);
  }
  if (id.is(catalog::Builtin::CodexApp) && !check_codex_package(file, arch)) return fail(CODEX_PACKAGE_MISMATCH);
  return download::check_zone_mark(file);
}

}  // namespace rz::desktop
