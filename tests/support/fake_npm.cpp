#include "support/fake_npm.h"

#include <fstream>

namespace rz::test {
namespace {

const char* const FAKE_NPM = R"(#!/bin/sh
if [ "$1" = "--version" ]; then echo 10.9.2; exit 0; fi
if [ -n "$FAKE_NPM_LOG" ]; then printf '%s\n' "$@" > "$FAKE_NPM_LOG"; fi
if [ -n "$FAKE_NPM_CHILD_FILE" ]; then sleep 300 & echo "$! $$" > "$FAKE_NPM_CHILD_FILE"; fi
if [ -n "$FAKE_NPM_PID_FILE" ]; then echo $$ > "$FAKE_NPM_PID_FILE"; exec sleep 300; fi
prefix=""; spec=""
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift ;;
    --*|install) ;;
    *) spec="$1" ;;
  esac
  shift
done
package="${spec%@*}"; version="${spec##*@}"
mkdir -p "$prefix/lib/node_modules/$package" "$prefix/bin"
printf '{"bin":{"codex":"cli.js"}}' > "$prefix/lib/node_modules/$package/package.json"
printf 'console.log("codex-cli %s")\n' "$version" > "$prefix/lib/node_modules/$package/cli.js"
chmod 755 "$prefix/lib/node_modules/$package/cli.js"
ln -s "../lib/node_modules/$package/cli.js" "$prefix/bin/codex"
)";

}  // namespace

std::filesystem::path write_fake_npm(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::path npm = folder / "npm";
  std::ofstream(npm, std::ios::binary | std::ios::trunc) << FAKE_NPM;
  std::filesystem::permissions(npm, std::filesystem::perms(0755));
  return npm;
}

Reply codex_registry(const HttpRequest& request) {
  if (request.target == "/@openai/codex/latest") {
    return Reply::text(200, R"({"name":"@openai/codex","version":"1.2.3"})");
  }
  return Reply::text(404, "{}");
}

}  // namespace rz::test
