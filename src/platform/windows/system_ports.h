// The real ports of this machine, built once at start-up. The clipboard belongs to the shell
// (it needs the main loop), so the shell hands its own in.
#pragma once

#include "platform/ports.h"
#include "platform/windows/clock.h"
#include "platform/windows/credential_manager.h"
#include "platform/windows/desktop_apps.h"
#include "platform/windows/environment.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/opener.h"
#include "platform/windows/script_runner.h"
#include "platform/windows/secure_fs.h"

namespace rz::platform {

inline constexpr const char* CREDENTIAL_SERVICE = "cc.razozuz.desktop";

// The system's own guarded file primitives, for tests that want them without the other ports.
using NativeSecureFs = WindowsSecureFs;
// The system's credential store, for tests that reach its entries directly.
using NativeCredentialStore = CredentialManagerStore;

class SystemPorts {
 public:
  SystemPorts() : credentials_(CREDENTIAL_SERVICE) {}
  SystemPorts(const SystemPorts&) = delete;
  SystemPorts& operator=(const SystemPorts&) = delete;

  Ports ports(Clipboard& clipboard, Opener& opener) {
    return Ports{folders_, env_,      credentials_, fs_,
                 clock_,   clipboard, opener,       DesktopPorts{scripts_, trust_, queries_, env_, true}};
  }
  Opener& opener() { return opener_; }

 private:
  ProcessEnvironment env_;
  WindowsKnownFolders folders_{env_};
  CredentialManagerStore credentials_;
  WindowsSecureFs fs_;
  SystemClock clock_;
  ShellOpener opener_;
  WindowsScriptRunner scripts_;
  WinVerifyTrustService trust_;
  WindowsAppQueries queries_;
};

}  // namespace rz::platform
