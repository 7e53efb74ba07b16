// The two network settings come from the program's Environment port.
#include <gtest/gtest.h>

#include "app/network_settings.h"
#include "platform/path_text.h"
#include "support/fakes.h"

namespace rz::app {
namespace {

TEST(NetworkSettings, ReadThroughTheEnvironmentPort) {
  test::FakeEnvironment env;
  EXPECT_EQ(network_settings(env).connect_to, "");
  EXPECT_TRUE(network_settings(env).ca_file.empty());

  env.vars["RAZOZUZ_CONNECT_TO"] = "a:443:127.0.0.1:1";
  // A CA file in a folder named in Chinese ("证书") names that folder, on either system.
  env.vars["RAZOZUZ_CA_FILE"] = "/tmp/\xe8\xaf\x81\xe4\xb9\xa6/ca.pem";
  auto settings = network_settings(env);
  EXPECT_EQ(settings.connect_to, "a:443:127.0.0.1:1");
  EXPECT_EQ(settings.ca_file, platform::path_from_utf8("/tmp/\xe8\xaf\x81\xe4\xb9\xa6/ca.pem"));
  EXPECT_EQ(platform::utf8_from_path(settings.ca_file), "/tmp/\xe8\xaf\x81\xe4\xb9\xa6/ca.pem");

  env.vars["RAZOZUZ_CA_FILE"] = "";
  EXPECT_TRUE(network_settings(env).ca_file.empty());
}

}  // namespace
}  // namespace rz::app
