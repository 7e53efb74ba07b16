#include "lib/dispatch.h"

#include <array>
#include <exception>

#include "app/messages.h"
#include "lib/args.h"
#include "lib/commands/commands.h"

namespace rz::lib {
namespace {

using Body = Reply (*)(const app::AppHandle&, const Request&);

struct Command {
  CommandInfo info;
  Body body;
};

// Reads the arguments in the table's order; the first failure is the reply and the body does
// not run.
#define ARGS Args args(req.args, req.name)
#define TAKE(var, expr)          \
  auto var##_r = (expr);         \
  if (!var##_r) return fail(std::move(var##_r).error()); \
  auto var = std::move(*var##_r)

constexpr Runs Task = Runs::Task;
constexpr Runs Inline = Runs::Inline;

const std::array<Command, 26> kCommands = {{
    {{"detect", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       return cmd::detect(a, id);
     }},
    {{"install_guide", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(active, args.boolean("active"));
       return cmd::install_guide(a, req.window, active);
     }},
    {{"cancel_install", Inline, false}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::cancel_install(a);
     }},
    {{"configure", Task, true}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       TAKE(site, args.string("site"));
       TAKE(key, args.optional_string("key"));
       TAKE(base_url, args.optional_string("baseUrl"));
       TAKE(model, args.optional_string("model"));
       TAKE(confirmed, args.boolean("confirmed"));
       return cmd::configure(a, id, site, key, base_url, model, confirmed);
     }},
    {{"restore", Task, true}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       return cmd::restore(a, id);
     }},
    {{"fix_path", Task, true}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::fix_path(a);
     }},
    {{"desktop_running", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       return cmd::desktop_running(a, id);
     }},
    {{"quit_after_install", Task, true}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       return cmd::quit_after_install(a, id);
     }},
    {{"restart_desktop", Task, true}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       return cmd::restart_desktop(a, id);
     }},
    {{"launch", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       TAKE(directory, args.optional_string("directory"));
       TAKE(workspace, args.boolean("workspace"));
       return cmd::launch(a, id, directory, workspace);
     }},
    {{"website", Inline, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       return cmd::website(a, id);
     }},
    {{"install", Task, true}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       TAKE(mirror, args.boolean("mirror"));
       TAKE(version, args.optional_string("version"));
       return cmd::install(a, id, mirror, version);
     }},
    {{"razozuz_gpt_models", Task, false}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::razozuz_gpt_models(a);
     }},
    {{"check_models", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(key, args.string("key"));
       TAKE(base_url, args.optional_string("baseUrl"));
       return cmd::check_models(a, key, base_url);
     }},
    {{"session", Task, false}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::session(a);
     }},
    {{"logout", Task, false}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::logout(a);
     }},
    {{"login", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(phone, args.string("phone"));
       TAKE(password, args.string("password"));
       return cmd::login(a, phone, password);
     }},
    {{"update_self", Task, true}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(version, args.string("version"));
       return cmd::update_self(a, version);
     }},
    {{"check_update", Task, false}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::check_update(a);
     }},
    {{"open_workspace", Task, false}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::open_workspace(a);
     }},
    {{"set_workspace_enabled", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(enabled, args.boolean("enabled"));
       return cmd::set_workspace_enabled(a, enabled);
     }},
    {{"workspace_info", Task, false}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::workspace_info(a);
     }},
    {{"latest", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(id, args.string("id"));
       TAKE(mirror, args.boolean("mirror"));
       return cmd::latest(a, id, mirror);
     }},
    {{"catalog", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(refresh, args.boolean("refresh"));
       return cmd::catalog(a, refresh);
     }},
    {{"startup_presets", Task, false}, [](const app::AppHandle& a, const Request&) -> Reply {
       return cmd::startup_presets(a);
     }},
    {{"sync_analytics", Task, false}, [](const app::AppHandle& a, const Request& req) -> Reply {
       ARGS;
       TAKE(state, args.one_of("state", {"guest", "logged-in"}));
       return cmd::sync_analytics(a, req.window, state);
     }},
}};

#undef ARGS
#undef TAKE

const std::array<CommandInfo, 26> kInfos = [] {
  std::array<CommandInfo, 26> infos{};
  for (std::size_t i = 0; i < kCommands.size(); ++i) infos[i] = kCommands[i].info;
  return infos;
}();

// Names are grouped by length first, so most names that are no command are refused without
// comparing any byte.
const Command* find_command(std::string_view name) {
  switch (name.size()) {
    case 5: case 6: case 7: case 8: case 9: case 11: case 12: case 13: case 14: case 15:
    case 18: case 21: break;
    default: return nullptr;
  }
  for (const auto& command : kCommands) {
    if (command.info.name.size() == name.size() && command.info.name == name) return &command;
  }
  return nullptr;
}

void answer(const app::AppHandle& app, const Command& command, const Request& request) {
  Reply reply = fail(app::FAILED_MESSAGE);
  try {
    reply = command.body(app, request);
  } catch (...) {
    reply = fail(app::FAILED_MESSAGE);
  }
  request.reply(reply);
}

}  // namespace

std::span<const CommandInfo> command_table() { return kInfos; }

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
