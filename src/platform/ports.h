// The operating-system services the subsystems reach, each an interface handed in here by
// reference, so that tests stand fakes in for them the same way everywhere: start-up builds
// one `Ports` of the system's own (`SystemPorts`), a test one of its fakes. The services
// without state of their own that tests run for real (processes, plain file operations, the
// download file, sockets, the facts of the machine) are functions chosen when the program is
// linked, one implementation a system.
#pragma once

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/desktop_apps.h"
#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/opener.h"
#include "platform/secure_fs.h"

namespace rz::platform {

struct Ports {
  KnownFolders& folders;
  Environment& env;
  CredentialStore& credentials;
  SecureFs& fs;
  Clock& clock;
  Clipboard& clipboard;
  Opener& opener;
  DesktopPorts desktop;
};

}  // namespace rz::platform
