#include "catalog/directory.h"
#include "catalog/refresh.h"
#include "download/latest.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply latest(const AppHandle& app, const AppId& id, bool mirror) {
  return Value(RZ_TRY(download::latest_version(app, id, mirror)));
}

Reply catalog(const AppHandle& app, bool refresh) {
  if (refresh) {
    if (auto source = catalog::configured_catalog_source()) {
      RZ_CHECK(catalog::refresh_catalog(app, *source));
    }
  }
  return catalog::write_apps(catalog::visible_apps(app));
}

}  // namespace rz::lib::cmd
