#include "lib/dispatch.h"

#include <array>
#include <exception>
#include <functional>

#include "app/messages.h"
#include "lib/args.h"
#include "lib/commands/commands.h"

namespace rz::lib {
namespace {

// A command's body with its arguments read; it runs later, on the command's thread.
using Call = std::function<Reply()>;
// Reads the arguments in the table's order. The first failure is the reply: the body does not
// run, so no permit is taken and no state is touched.
using Bind = Result<Call> (*)(const app::AppHandle&, const Request&);

struct Command {
  CommandInfo info;
  Bind bind;
};

#define ARGS Args args(req.args, req.name)
#define TAKE(var, expr)                                  \
  auto var##_r = (expr);                                 \
  if (!var##_r) return fail(std::move(var##_r).error()); \
  auto var = std::move(*var##_r)

constexpr Runs Task = Runs::Task;
constexpr Runs Inline = Runs::Inline;

// The table is built from its rows; nothing else states how many there are.
constexpr auto COMMAND_ENTRIES = std::to_array<Command>({
    {{"detect", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       return Call([=, &a] { return cmd::detect(a, id); });
     }},
    {{"install_guide", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(active, args.boolean("active"));
       return Call([=, &a, window = req.window] { return cmd::install_guide(a, window, active); });
     }},
    {{"cancel_install", Inline, false}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::cancel_install(a); });
     }},
    {{"configure", Task, true}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       TAKE(site, args.site("site"));
       TAKE(key, args.optional_string("key"));
       TAKE(base_url, args.optional_string("baseUrl"));
       TAKE(model, args.optional_string("model"));
       TAKE(confirmed, args.boolean("confirmed"));
       return Call([=, &a] { return cmd::configure(a, id, site, key, base_url, model, confirmed); });
     }},
    {{"restore", Task, true}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       return Call([=, &a] { return cmd::restore(a, id); });
     }},
    {{"fix_path", Task, true}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::fix_path(a); });
     }},
    {{"desktop_running", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       return Call([=, &a] { return cmd::desktop_running(a, id); });
     }},
    {{"quit_after_install", Task, true}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       return Call([=, &a] { return cmd::quit_after_install(a, id); });
     }},
    {{"restart_desktop", Task, true}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       return Call([=, &a] { return cmd::restart_desktop(a, id); });
     }},
    {{"launch", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       TAKE(directory, args.optional_path("directory"));
       TAKE(workspace, args.boolean("workspace"));
       return Call([=, &a] { return cmd::launch(a, id, directory, workspace); });
     }},
    {{"website", Inline, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       return Call([=, &a] { return cmd::website(a, id); });
     }},
    {{"install", Task, true}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       TAKE(mirror, args.boolean("mirror"));
       TAKE(version, args.optional_string("version"));
       return Call([=, &a] { return cmd::install(a, id, mirror, version); });
     }},
    {{"razozuz_gpt_models", Task, false}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::razozuz_gpt_models(a); });
     }},
    {{"check_models", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(key, args.string("key"));
       TAKE(base_url, args.optional_string("baseUrl"));
       return Call([=, &a] { return cmd::check_models(a, key, base_url); });
     }},
    {{"session", Task, false}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::session(a); });
     }},
    {{"logout", Task, false}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::logout(a); });
     }},
    {{"login", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(phone, args.string("phone"));
       TAKE(password, args.string("password"));
       return Call([=, &a] { return cmd::login(a, phone, password); });
     }},
    {{"update_self", Task, true}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(version, args.string("version"));
       return Call([=, &a] { return cmd::update_self(a, version); });
     }},
    {{"check_update", Task, false}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::check_update(a); });
     }},
    {{"open_workspace", Task, false}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::open_workspace(a); });
     }},
    {{"set_workspace_enabled", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(enabled, args.boolean("enabled"));
       return Call([=, &a] { return cmd::set_workspace_enabled(a, enabled); });
     }},
    {{"workspace_info", Task, false}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::workspace_info(a); });
     }},
    {{"latest", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(id, args.app_id("id"));
       TAKE(mirror, args.boolean("mirror"));
       return Call([=, &a] { return cmd::latest(a, id, mirror); });
     }},
    {{"catalog", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(refresh, args.boolean("refresh"));
       return Call([=, &a] { return cmd::catalog(a, refresh); });
     }},
    {{"startup_presets", Task, false}, [](const app::AppHandle& a, const Request&) -> Result<Call> {
       return Call([=, &a] { return cmd::startup_presets(a); });
     }},
    {{"sync_analytics", Task, false}, [](const app::AppHandle& a, const Request& req) -> Result<Call> {
       ARGS;
       TAKE(state, args.one_of("state", {"guest", "logged-in"}));
       return Call([=, &a, window = req.window] { return cmd::sync_analytics(a, window, state); });
     }},
});

#undef ARGS
#undef TAKE

constexpr bool names_are_unique() {
  for (std::size_t i = 0; i < COMMAND_ENTRIES.size(); ++i) {
    for (std::size_t j = i + 1; j < COMMAND_ENTRIES.size(); ++j) {
      if (COMMAND_ENTRIES[i].info.name == COMMAND_ENTRIES[j].info.name) return false;
    }
  }
  return true;
}
static_assert(names_are_unique(), "a command name stands in two rows");

constexpr auto COMMAND_INFOS = [] {
  std::array<CommandInfo, COMMAND_ENTRIES.size()> infos{};
  for (std::size_t i = 0; i < COMMAND_ENTRIES.size(); ++i) infos[i] = COMMAND_ENTRIES[i].info;
  return infos;
}();

const Command* find_command(std::string_view name) {
  for (const auto& command : COMMAND_ENTRIES) {
    if (command.info.name == name) return &command;
  }
  return nullptr;
}

// Reads the arguments and runs the body, then answers once. Whatever the body throws becomes
// the generic failure; the body's own guards (the job permit among them) are released on the
// way out.
void answer(const app::AppHandle& app, const Command& command, const Request& request) {
  Reply reply = fail(app::FAILED_MESSAGE);
  try {
    auto call = command.bind(app, request);
    reply = call ? (*call)() : Reply(fail(std::move(call).error()));
  } catch (...) {
    reply = fail(app::FAILED_MESSAGE);
  }
  try {
    request.reply(reply);
  } catch (...) {
    // The shell could not deliver it; there is no one else to tell.
  }
}

}  // namespace

std::span<const CommandInfo> command_table() { return COMMAND_INFOS; }

Status check_arguments(const app::AppHandle& app, std::string_view name, const Json& args) {
  const Command* command = find_command(name);
  if (!command) return fail(command_not_found_message(name));
  Request request{std::string(name), args, "main", Responder([](const ReplyText&) {})};
  auto call = command->bind(app, request);
  if (!call) return fail(std::move(call).error());
  return ok();
}

bool invoke_dispatch(const app::AppHandle& app, Request& request) {
  const Command* command = find_command(request.name);
  if (!command) return false;
  if (command->info.runs == Runs::Inline) {
    answer(app, *command, request);
  } else {
    app.runtime().spawn([&app, command, request = std::move(request)] { answer(app, *command, request); });
  }
  return true;
}

}  // namespace rz::lib
