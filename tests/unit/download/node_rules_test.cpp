// Reading the Node.js release index and checksum list.
#include <gtest/gtest.h>

#include "download/messages.h"
#include "download/node.h"

namespace rz::download {
namespace {

// Folds the version or the error message into one string, so a single table column can hold either
// outcome.
std::string pick(std::string_view index) {
  auto version = pick_node_lts(index);
  return version ? to_string(*version) : version.error();
}

TEST(PickNodeLts, NewestQualifyingRelease) {
  struct Case {
    std::string index;
    std::string answer;
  };
  // The highest version wins, not the first listed: 24.1.0 beats 22.12.0. A false, null or empty
  // "lts" rules a release out, and 20.18.1 does not qualify although it has a name there. An entry
  // may also be an array of version and name. One malformed entry makes the whole index
  // unreadable, as does a repeated "lts", but a repeated key inside "files" is ignored.
  const std::vector<Case> cases = {
      {R"([{"version":"v23.4.0","lts":false},{"version":"v22.12.0","lts":"Jod","files":["x"]}])", "22.12.0"},
      {R"([{"version":"v20.18.1","lts":"Iron"},{"version":"v23.4.0","lts":false}])", NODE_NO_LTS},
      {R"([{"version":"v22.0.0-rc.1","lts":"Jod"},{"version":"22.12.0","lts":"Jod"}])", NODE_NO_LTS},
      {R"([{"version":"v22.12.0","lts":"Jod"},{"version":"v24.1.0","lts":"Krypton"}])", "24.1.0"},
      {R"([{"version":"v22.1.0+b","lts":"Jod"},{"version":"v22.1.0","lts":""},{"version":"v22.1.1","lts":null}])",
       NODE_NO_LTS},
      {R"([{"version":"v022.1.0","lts":"Jod"},{"version":" v22.1.0","lts":"Jod"},{"version":"V22.1.0","lts":"Jod"}])",
       NODE_NO_LTS},
      {R"([["v22.3.0","Jod"],{"version":"v22.2.0","lts":"Jod"}])", "22.3.0"},
      {R"([])", NODE_NO_LTS},
      {R"([{"version":"v22.12.0"}])", NODE_INDEX_UNREADABLE},
      {R"([{"lts":"Jod"}])", NODE_INDEX_UNREADABLE},
      {R"([{"version":22,"lts":"Jod"}])", NODE_INDEX_UNREADABLE},
      {R"([{"version":"v22.12.0","lts":"Jod","lts":"Jod"}])", NODE_INDEX_UNREADABLE},
      {R"([{"version":"v22.12.0","lts":"Jod","files":{"a":1,"a":2}}])", "22.12.0"},
      {R"({"version":"v22.12.0","lts":"Jod"})", NODE_INDEX_UNREADABLE},
      {R"([{"version":"v22.12.0","lts":"Jod"}, 5])", NODE_INDEX_UNREADABLE},
      {R"([{"version":"v22.12.0","lts":"Jod"})", NODE_INDEX_UNREADABLE},
  };
  for (const auto& c : cases) EXPECT_EQ(pick(c.index), c.answer) << c.index;
}

TEST(Sha256FromShasums, LineRules) {
  const std::string hex(64, 'a');
  const std::string upper(64, 'B');
  const std::string file = "node-v22.12.0-x64.msi";
  struct Case {
    std::string text;
    std::string answer;
  };
  // A line counts only if it holds exactly a 64-digit checksum and the file name, in that letter
  // case. Spaces, tabs and a carriage return around them are ignored, and lines about other files
  // are passed over. An upper-case checksum is returned as written, so a later comparison has to
  // allow for letter case.
  const std::vector<Case> cases = {
      {hex + "  " + file + "\n", hex},
      {"zzz  other\r\n" + upper + "  " + file + "\r\n", upper},
      {"  " + hex + "\t" + file + "  ", hex},
      {hex + "  " + file + " extra\n", NODE_NO_CHECKSUM},
      {hex + "  " + file + ".sig\n", NODE_NO_CHECKSUM},
      {hex + "  NODE-v22.12.0-x64.msi\n", NODE_NO_CHECKSUM},
      {hex.substr(1) + "  " + file + "\n", NODE_NO_CHECKSUM},
      {std::string(63, 'a') + "g  " + file + "\n", NODE_NO_CHECKSUM},
      {"", NODE_NO_CHECKSUM},
  };
  for (const auto& c : cases) {
    auto got = sha256_from_shasums(c.text, file);
    EXPECT_EQ(got ? *got : got.error(), c.answer) << c.text;
  }
}

TEST(NodePackage, FileNamesAndBases) {
  // Dereferenced without a check, which holds because the text is a plain three-part version.
  Semver v = *parse_semver("22.12.0");
  EXPECT_EQ(node_package_file_name(v, "windows"), "node-v22.12.0-x64.msi");
  EXPECT_EQ(node_package_file_name(v, "linux"), "node-v22.12.0-linux-x64.tar.xz");
  // Neither base ends in a slash, so whoever appends a path must supply it.
  EXPECT_EQ(node_official_base(), "https://nodejs.org/dist");
  EXPECT_EQ(node_mirror_base(), "https://npmmirror.com/mirrors/node");
}

}  // namespace
}  // namespace rz::download
