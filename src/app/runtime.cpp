#include "app/runtime.h"

namespace rz::app {

Runtime::Runtime() : tasks_("task", 4, 64), blocking_("blocking", 1, 256) {}

}  // namespace rz::app
