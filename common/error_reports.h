#pragma once
// The fatal error report that ends a program on a run-time error, the place
// of the failing statement, and the frame every program's main runs in.
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/run_time_error.h"

namespace common {

// The step a program is in, shown as the place of a failing statement.
// Each step holds a Place for as long as it runs: when the step returns, the
// caller's place is back; when an error leaves it, the step's place stays,
// so that the report names the step where the error happened.
class Place {
 public:
  explicit Place(std::string_view step_name);
  ~Place();
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  std::string caller_;
  int errors_in_flight_;
};
// "start" before a program names its first step.
const std::string& current_place();

struct ProgramIdentity {
  std::string module;           // KARVOEXE, QUINTEL, BRANDOVE, TORMELD, KARVOSET
  bool with_line_words = false;  // the menu program's "line " and "No line number in "
};

// A line end, the message, " in ", ["line ", "No line number in ",]
// "module ", the module, " at address ", the place; a line end; "Hit any
// key to return to system"; a short pause, typed keys discarded, one key.
void show_fatal_error_report(platform::Console& console, const ProgramIdentity& program,
                             const platform::RunTimeError& error);

// Runs a screen program's body and gives its exit status: a RunTimeError
// ends it with the fatal error report and status 1; the end of keyboard
// input ends it with a message on standard error and status 2; a normal
// return gives 0. Runs inside platform::run_program, which an early
// platform::exit_program reaches past this frame (a step that will not go
// on, having told the user why, ends the program that way with status 1).
int run_screen_program(const ProgramIdentity& program, const std::function<void(platform::Console&)>& body);

}  // namespace common
