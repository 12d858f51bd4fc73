// The run-time error number an action raised, for tests of what a call refuses:
//   EXPECT_EQ(ErrorOf([&] { dos.Open("A.TXT", OpenMode::Input, 0); }), 64);
#pragma once

#include "platform/base/errors.h"

namespace testing_support {

// The number of the RuntimeError the action raised, or 0 when it raised none.
template <typename F>
int ErrorOf(F&& action) {
  try {
    action();
  } catch (const platform::RuntimeError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace testing_support
