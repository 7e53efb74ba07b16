// What only a system with vendor desktop installers offers: signature checks of installer
// files, the package and registry queries that find installed applications, and the list of
// running processes. The decisions over these answers live in src/desktop; the ports only
// report what the system says.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/script_runner.h"

namespace rz::platform {

// One signature check of a file (WinVerifyTrust with revocation of the whole chain).
struct SignatureCheck {
  std::int32_t status = 0;  // the HRESULT; 0 when the signature is valid
  // The first signer of a valid signature, when asked for.
  enum class Signer {
    Unreadable,   // no state, provider data, signer or certificate: the check cannot tell
    Failed,       // the signer carries its own error code (`signer_error`)
    NoName,       // the name could not be read (length 0)
    NameTooLong,  // the name does not fit 255 units, or is not terminated
    Named,        // `signer_name` holds it (UTF-8, unpaired surrogates replaced)
  };
  Signer signer = Signer::Unreadable;
  std::int32_t signer_error = 0;
  std::string signer_name;
};

class TrustService {
 public:
  virtual ~TrustService() = default;
  virtual SignatureCheck check_signature(const std::filesystem::path& file, bool read_signer) = 0;
};

// The answer of counting the installed packages of a family for the current user.
struct FamilyCount {
  std::uint32_t status = 0;  // 0 success, 122 insufficient buffer, anything else a failure
  std::uint32_t count = 0;
};

enum class FileTest { Missing, RegularFile, OtherKind, Failed };

// A DisplayName value of one Uninstall entry.
struct DisplayName {
  enum class State { Missing, Failed, Text };
  State state = State::Missing;
  std::string text;  // UTF-8, up to the value's first NUL
};

struct UninstallKey {
  enum class State { NotFound, Failed, Read };
  State state = State::NotFound;
  std::vector<DisplayName> entries;  // every subkey's DisplayName, in enumeration order
  bool enumeration_failed = false;   // the subkey walk stopped with an error after `entries`
};

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::optional<std::string> image_name;  // absent when the name field is not terminated
};

struct ProcessList {
  bool complete = false;  // the snapshot was taken and walked to its end
  std::vector<ProcessEntry> entries;
};

class AppQueries {
 public:
  virtual ~AppQueries() = default;
  virtual FamilyCount count_family_packages(std::string_view family) = 0;
  virtual FileTest test_file(const std::filesystem::path& path) = 0;
  // The Uninstall keys, by index: 0 the user's, 1 the machine's, 2 the machine's 32-bit view.
  virtual UninstallKey uninstall_key(int index) = 0;
  virtual std::optional<std::uint32_t> current_session() = 0;
  virtual ProcessList processes() = 0;
  virtual std::optional<std::uint32_t> session_of(std::uint32_t pid) = 0;
};

// Everything the desktop-application code asks of the system (`Ports::desktop`).
struct DesktopPorts {
  ScriptRunner& scripts;
  TrustService& trust;
  AppQueries& queries;
  const Environment& env;
  // False where no vendor desktop application exists (Linux): such applications are never
  // found, never running, and not installable; the Node.js runtime is unpacked by the program
  // instead of handed to a system installer.
  bool vendor_installers;
};

}  // namespace rz::platform
