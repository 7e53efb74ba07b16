#include "platform/system_info.h"

#include <gtest/gtest.h>

namespace rz::platform {
namespace {

TEST(LinuxSystem, NamesItselfAndItsProcessorFamily) {
  EXPECT_EQ(os_name(), "linux");
  EXPECT_TRUE(machine_arch() == "x86_64" || machine_arch() == "aarch64") << machine_arch();
}

}  // namespace
}  // namespace rz::platform
