// Tests of the system's credential store get one of their own. On Linux a test calls
// IN_PRIVATE_KEYRING() first: outside scripts/with-keyring it skips; inside, the test runs again
// in a private keyring of its own (so tests side by side never share an entry, the backup key
// above all) and passes where that run passed. On Windows the Credential Manager is that of the
// run's throwaway wine prefix, where end-to-end tests run one at a time.
#pragma once

#include <gtest/gtest.h>

#include "platform/system_info.h"

namespace rz::test {

// Whether the environment variable holds "1".
bool flag_set(const char* name);

// True inside the private run; outside it, runs the current test in a keyring of its own and
// checks that it ran and passed there.
bool in_private_keyring();

}  // namespace rz::test

#define IN_PRIVATE_KEYRING()                                                                               \
  if (::rz::platform::os_name() != "windows") {                                                            \
    if (!::rz::test::flag_set("RAZOZUZ_TEST_KEYRING") && !::rz::test::flag_set("RAZOZUZ_PRIVATE_KEYRING")) \
      GTEST_SKIP() << "needs scripts/with-keyring (RAZOZUZ_TEST_KEYRING=1)";                               \
    if (!::rz::test::in_private_keyring()) return;                                                         \
  }
