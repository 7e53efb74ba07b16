#include "account/models.h"
#include "account/session.h"
#include "lib/commands/commands.h"

namespace rz::lib::cmd {

Reply razozuz_gpt_models(const AppHandle&) { return account::razozuz_gpt_models(); }

Reply check_models(const AppHandle&, const std::string& key, const OptText& base_url) {
  return account::check_models(key, base_url);
}

Reply session(const AppHandle& app) { return account::session(app.ports().credentials); }

Reply logout(const AppHandle& app) {
  auto confirmed = RZ_TRY(account::logout(app.ports().credentials));
  return Value(confirmed);
}

Reply login(const AppHandle& app, const std::string& phone, const std::string& password) {
  return account::login(app.ports().credentials, phone, password);
}

}  // namespace rz::lib::cmd
