#include "app/runtime.h"

namespace rz::app {

Runtime::Runtime() : blocking_("blocking", 1, 256), tasks_("task", 4, 64) {}

}  // namespace rz::app
