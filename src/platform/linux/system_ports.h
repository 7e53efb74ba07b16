// The real ports of this machine, built once at start-up. The clipboard belongs to the shell
// (it needs the main loop), so the shell hands its own in.
#pragma once

#include "platform/linux/clock.h"
#include "platform/linux/environment.h"
#include "platform/linux/known_folders.h"
#include "platform/linux/opener.h"
#include "platform/linux/script_runner.h"
#include "platform/linux/secret_service.h"
#include "platform/linux/secure_fs.h"
#include "platform/no_desktop_apps.h"
#include "platform/ports.h"

namespace rz::platform {

inline constexpr const char* CREDENTIAL_SERVICE = "cc.razozuz.desktop";

// The system's own guarded file primitives, for tests that want them without the other ports.
using NativeSecureFs = PosixSecureFs;
// The system's credential store, for tests that reach its entries directly.
using NativeCredentialStore = SecretServiceStore;

class SystemPorts {
 public:
  SystemPorts() : folders_(env_), credentials_(CREDENTIAL_SERVICE) {}
  SystemPorts(const SystemPorts&) = delete;
  SystemPorts& operator=(const SystemPorts&) = delete;

  Ports ports(Clipboard& clipboard, Opener& opener) {
    return Ports{folders_, env_,      credentials_, fs_,
                 clock_,   clipboard, opener,       DesktopPorts{scripts_, trust_, queries_, env_, false}};
  }
  Opener& opener() { return opener_; }

 private:
  ProcessEnvironment env_;
  LinuxKnownFolders folders_;
  SecretServiceStore credentials_;
  PosixSecureFs fs_;
  SystemClock clock_;
  XdgOpener opener_;
  PosixScriptRunner scripts_;
  NoTrustService trust_;
  NoAppQueries queries_;
};

}  // namespace rz::platform
