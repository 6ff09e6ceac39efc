#include "common/error_reports.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <new>
#include <thread>
#include <utility>

#include "platform/program.h"

namespace common {

namespace {

// The place is the name of the step the program was in, e.g.
// " at address detect_new_worlds": a maintainer finds the step by its name,
// where a segment:offset address would mean nothing for a program built on
// this host. Before a program names its first step the place is "start".
std::string& place() {
  static std::string current = "start";
  return current;
}

}  // namespace

Place::Place(std::string_view step_name)
    : caller_(std::exchange(place(), std::string(step_name))),
      errors_in_flight_(std::uncaught_exceptions()) {}

Place::~Place() {
  // Left by an exception: the report that follows must name this step.
  if (std::uncaught_exceptions() > errors_in_flight_) return;
  place() = std::move(caller_);
}

const std::string& current_place() { return place(); }

void show_fatal_error_report(platform::Console& console, const ProgramIdentity& program,
                             const platform::RunTimeError& error) {
  auto& screen = console.screen();
  screen.new_line();
  std::string report = platform::error_message(error.code()) + " in ";
  if (program.with_line_words) report += "line No line number in ";
  report += "module " + program.module + " at address " + current_place();
  screen.write(report);
  screen.new_line();
  screen.write("Hit any key to return to system");
  console.refresh();
  // Keys typed before the report appeared are not taken as the answer to it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  console.discard_typed_keys();
  try {
    console.read_key();
  } catch (const platform::EndOfInput&) {
    // Nothing more will be typed: the report has been shown, the program ends.
  }
  screen.new_line();
}

int run_screen_program(const ProgramIdentity& program, const std::function<void(platform::Console&)>& body) {
  try {
    body(platform::Console::instance());
  } catch (const platform::RunTimeError& error) {
    show_fatal_error_report(platform::Console::instance(), program, error);
    return 1;
  } catch (const std::bad_alloc&) {
    show_fatal_error_report(platform::Console::instance(), program,
                            platform::RunTimeError(platform::error_code::out_of_memory));
    return 1;
  } catch (const platform::EndOfInput&) {
    std::cerr << program.module
              << ": the keyboard input ended while the program waited for a key." << std::endl;
    return 2;
  }
  return 0;
}

}  // namespace common
