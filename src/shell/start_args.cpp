#include "shell/program.h"

namespace rz::shell {

StartArgs read_start_args(int argc, char** argv) {
  StartArgs start;
  if (argc > 0 && argv[0]) start.program = argv[0];
  for (int i = 1; i < argc; ++i) start.args.emplace_back(argv[i] ? argv[i] : "");
  if (!start.args.empty() && start.args.front() == "--automation") {
    start.automation = true;
    start.args.erase(start.args.begin());
  }
  return start;
}

}  // namespace rz::shell
