#pragma once
// The run-time error code a call raises, for the platform tests.
#include "platform/run_time_error.h"

namespace platform_tests {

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

}  // namespace platform_tests
