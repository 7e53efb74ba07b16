#include "cli/runner.h"

#include "core/text.h"
#include "platform/process.h"

namespace rz::cli {
namespace {

// A descendant that still holds the output this long after the program ended is ended too.
constexpr auto READER_GRACE = std::chrono::seconds(2);

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len > 0 && i + len <= bytes.size() && is_valid_utf8(bytes.substr(i, len))) {
      out.append(bytes.substr(i, len));
      i += len;
      continue;
    }
    // One replacement per maximal invalid prefix: skip the lead byte and any continuation
    // bytes that cannot start a character.
    out += "\xEF\xBF\xBD";
    ++i;
    while (i < bytes.size() && (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 && len > 1) {
      ++i;
      --len;
    }
  }
  return out;
}

Result<std::string> run_command(const Process& process, std::chrono::milliseconds timeout,
                                const std::atomic<bool>& cancel) {
  if (cancel.load()) return fail(CANCELLED_INSTALL_MESSAGE);

  platform::ChildSpec spec{process.program, process.args, platform::environment_variables(), process.cwd};
  for (const auto& [name, value] : process.env) spec.env[name] = value;
  platform::Captured run = platform::run_captured(spec, {timeout, OUTPUT_CAP, READER_GRACE}, cancel);
  switch (run.end) {
    case platform::Captured::End::NotStarted: return fail(START_FAILED_MESSAGE);
    case platform::Captured::End::NoReader: return fail(NO_OUTPUT_MESSAGE);
    case platform::Captured::End::Cancelled: return fail(CANCELLED_INSTALL_MESSAGE);
    case platform::Captured::End::TimedOut: return fail(TIMEOUT_MESSAGE);
    case platform::Captured::End::Lost: return fail(COMMAND_FAILED_MESSAGE);
    case platform::Captured::End::Exited: break;
  }
  if (run.exit_code != 0) return fail(COMMAND_FAILED_MESSAGE);
  if (!run.output_complete) return fail(TIMEOUT_MESSAGE);
  return lossy_utf8(run.output);
}

}  // namespace rz::cli
