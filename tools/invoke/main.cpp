// razozuz-invoke: runs commands through the program's real start-up, command table and argument
// reading, with a shell that has no window.
//
//   razozuz-invoke [OPTIONS] COMMAND ['JSON ARGS']   one call
//   razozuz-invoke [OPTIONS] --script FILE           one {"cmd":..,"args":..} per line, in order
//   OPTIONS: --argv ARG        the program's start-up argument
//            --clipboard FILE  the clipboard's text
//
// Each call prints one line {"ok":VALUE} or {"error":"message"}; events and opened addresses are
// printed as they happen. The exit status is 0 unless the harness itself was misused.
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "lib/application.h"
#include "lib/args.h"
#include "lib/dispatch.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/system_ports.h"

namespace {

using rz::Json;

int usage() {
  std::cerr << "usage: razozuz-invoke [--argv ARG] [--clipboard FILE] COMMAND ['JSON ARGS']\n"
               "       razozuz-invoke [--argv ARG] [--clipboard FILE] --script FILE\n";
  return 2;
}

struct Call {
  std::string name;
  std::optional<std::string> args_text;  // absent: {}
  std::optional<Json> args;              // set when read from a script line
  std::optional<std::string> refusal;    // the answer, when the arguments cannot be taken
};

// Arguments nested too deep are refused before anything walks them.
std::string too_deep_refusal(const std::string& command, const std::vector<std::string>& at) {
  return rz::lib::arguments_too_deep_message(command, at.empty() ? std::string() : at.front());
}

std::string answer_line(const rz::lib::ReplyText& text) {
  return std::string(text.ok ? "{\"ok\":" : "{\"error\":") + text.json + "}";
}

std::string run_call(const rz::app::AppHandle& app, const Call& call) {
  if (call.refusal) return answer_line(rz::lib::reply_text(rz::fail(*call.refusal)));
  Json args = Json::object();
  if (call.args) {
    args = *call.args;
  } else if (call.args_text) {
    auto read = rz::parse_json_capped(*call.args_text, rz::MAX_ARGUMENT_DEPTH);
    if (read.too_deep) {
      return answer_line(rz::lib::reply_text(rz::fail(too_deep_refusal(call.name, read.too_deep_at))));
    }
    args = std::move(read.value);
    if (args.is_discarded()) {
      return answer_line(rz::lib::reply_text(rz::fail("invalid JSON arguments")));
    }
  }
  auto promise = std::make_shared<std::promise<rz::lib::ReplyText>>();
  auto future = promise->get_future();
  rz::lib::Request request{call.name, std::move(args), "main",
                           rz::lib::Responder([promise](const rz::lib::ReplyText& text) { promise->set_value(text); })};
  if (!rz::lib::invoke_dispatch(app, request)) {
    request.reply(rz::fail(rz::lib::command_not_found_message(call.name)));
  }
  return answer_line(future.get());
}

}  // namespace

int main(int argc, char** argv) {
  rz::platform::use_binary_standard_streams();
  const std::vector<std::string> arguments = rz::platform::program_arguments(argc, argv);
  std::vector<std::string> startup_args;
  std::optional<std::filesystem::path> clipboard_file;
  std::optional<std::string> script;
  std::vector<std::string> rest;
  const int count = static_cast<int>(arguments.size());
  for (int i = 1; i < count; ++i) {
    std::string arg = arguments[static_cast<std::size_t>(i)];
    if ((arg == "--argv" || arg == "--clipboard" || arg == "--script") && rest.empty()) {
      if (i + 1 >= count) return usage();
      std::string value = arguments[static_cast<std::size_t>(++i)];
      if (arg == "--argv") startup_args.push_back(value);
      else if (arg == "--clipboard") clipboard_file = rz::platform::path_from_utf8(value);
      else script = value;
    } else {
      rest.push_back(arg);
    }
  }

  std::vector<Call> calls;
  if (script) {
    if (!rest.empty()) return usage();
    std::ifstream in(rz::platform::path_from_utf8(*script), std::ios::binary);
    if (!in) {
      std::cerr << "razozuz-invoke: cannot read " << *script << "\n";
      return 2;
    }
    std::string line;
    while (std::getline(in, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      // Arguments may nest one level less deep here: they sit inside the line's object.
      auto read = rz::parse_json_capped(line, rz::MAX_ARGUMENT_DEPTH + 1);
      Json& item = read.value;
      const bool deep_args = read.too_deep && read.too_deep_at.size() >= 2 && read.too_deep_at[0] == "args";
      if (item.is_discarded() || !item.is_object() || !item.contains("cmd") || !item["cmd"].is_string() ||
          (read.too_deep && !deep_args)) {
        std::cerr << "razozuz-invoke: bad script line: " << line.substr(0, 200) << "\n";
        return 2;
      }
      Call call{item["cmd"].get<std::string>(), std::nullopt, std::nullopt, std::nullopt};
      if (deep_args) {
        const std::vector<std::string> at(read.too_deep_at.begin() + 1, read.too_deep_at.end());
        call.refusal = too_deep_refusal(call.name, at);
      } else {
        call.args = item.contains("args") ? std::move(item["args"]) : Json::object();
      }
      calls.push_back(std::move(call));
    }
  } else {
    if (rest.empty() || rest.size() > 2) return usage();
    calls.push_back(
        Call{rest[0], rest.size() == 2 ? std::optional(rest[1]) : std::nullopt, std::nullopt, std::nullopt});
  }

  rz::headless::Output out(std::cout);
  rz::headless::HeadlessUi ui(out);
  rz::headless::FileClipboard clipboard(clipboard_file);
  rz::headless::PrintingOpener opener(out);
  static rz::platform::SystemPorts system;
  static std::optional<rz::lib::Application> application;
  application.emplace(ui, system.ports(clipboard, opener), startup_args);
  application->setup();

  for (const auto& call : calls) out.raw_line(run_call(application->handle(), call));
  ui.drain();
  std::cout.flush();
  // Background jobs (the installer sweep, detached tasks) are not waited for: the process ends
  // without running destructors (as quick_exit would; no at_quick_exit handlers are used).
  std::_Exit(0);
}
