#include "config/storage/config_lock.h"

namespace rz::config {

ConfigLock& config_lock() {
  static ConfigLock lock;
  return lock;
}

}  // namespace rz::config
