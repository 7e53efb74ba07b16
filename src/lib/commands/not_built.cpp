#include "app/messages.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply not_built() { return fail(app::NOT_BUILT_MESSAGE); }

}  // namespace rz::lib::cmd
