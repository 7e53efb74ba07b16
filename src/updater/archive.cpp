#include "archive/unpack.h"
#include "updater/installer.h"

namespace rz::updater {

Unpacker release_archive_unpacker() {
  return [](const std::filesystem::path& archive, const std::filesystem::path& dest,
            const std::atomic<bool>& cancel) -> Result<void> {
    auto unpacked = archive::unpack_tar_xz(archive, dest, &cancel);
    if (!unpacked) return fail(unpacked.error().detail);
    return {};
  };
}

}  // namespace rz::updater
