// The operating-system services every subsystem may reach, handed around by reference so
// tests can stand fakes in for them. Subsystems with ports of their own (processes, terminals,
// desktop applications) keep those next to their code.
#pragma once

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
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
};

}  // namespace rz::platform
