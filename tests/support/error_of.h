#pragma once
// The run-time error code a call raises. For tests that link the platform.
#include "platform/run_time_error.h"

namespace test_support {

// The code of the run-time error `f` raises, or 0 when it raises none.
template <typename F>
int error_of(F&& f) {
  try {
    f();
  } catch (const platform::RunTimeError& e) {
    return e.code();
  }
  return 0;
}

}  // namespace test_support
