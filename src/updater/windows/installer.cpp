#include "updater/installer.h"

namespace rz::updater {

// The Windows installer of an update is not part of this build: no installed program can be
// replaced, so an update that passed its checks ends with the install message.
std::unique_ptr<Installer> running_program_installer(Unpacker) { return nullptr; }

}  // namespace rz::updater
