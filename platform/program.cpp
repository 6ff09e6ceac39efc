#include "platform/program.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/console.h"
#include "platform/directory_hold.h"
#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "platform/screen_state.h"

// The mark by which karvo knows a program file on a drive as one of its
// own, which it may replace with a newer one (scripts/make-drive): every
// program of the suite runs through run_program, so every one carries it.
// A program file of the player's (the real game, a port of it) lacks it
// and is never replaced.
extern "C" {
extern const char karvo_program_mark[];
[[gnu::used]] const char karvo_program_mark[] = "KARVO-PROGRAM-MARK: laid onto a drive by karvo, replaced by its updates";
}

namespace platform {

namespace {
std::string& tail_storage() {
  static std::string tail;
  return tail;
}
}  // namespace

void start_program(int argc, char** argv) {
  // While TZ is unset, the C library looks at the zone file again (a stat
  // of /etc/localtime) at every local-time conversion, and the archiver
  // converts two or three times per member: thousands of calls for a large
  // archive. Naming the same zone file lets it be read once per program.
  if (!std::getenv("TZ")) ::setenv("TZ", ":/etc/localtime", 0);
  screen_state::program_started();
  take_inherited_hold();
  std::string& tail = tail_storage();
  if (const char* handed = std::getenv("KARVO_COMMAND_TAIL")) {
    tail = handed;
    // The tail is this program's alone; a grandchild gets its own.
    ::unsetenv("KARVO_COMMAND_TAIL");
    return;
  }
  tail.clear();
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
}

void name_shell_in_environment(const char* argv0) {
  if (const char* set = std::getenv("COMSPEC"); set && *set) return;
  if (!argv0 || !*argv0) return;
  std::error_code error;
  // A path without a separator was found along PATH; /proc/self/exe then
  // names the same program.
  std::filesystem::path self = std::string_view(argv0).find('/') == std::string_view::npos
                                   ? std::filesystem::read_symlink("/proc/self/exe", error)
                                   : std::filesystem::absolute(argv0, error);
  if (error) return;
  if (auto on_drive = dos().to_dos(self)) ::setenv("COMSPEC", on_drive->to_string().c_str(), 1);
}

const std::string& command_tail() { return tail_storage(); }

[[noreturn]] void exit_program(int status) { throw ProgramEnd(status); }

namespace {
int finish_program(int status) {
  if (Console* console = Console::existing()) {
    console->finish();
  } else {
    screen_state::text_program_ending();
  }
  if (const char* state = std::getenv("KARVO_STATE_OUT"); state && *state) {
    try {
      dos().write_state(state);
    } catch (const RunTimeError& error) {
      // The parent shell keeps its own directories; say why.
      std::fprintf(stderr, "%s\r\n", error.what());
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}
}  // namespace

int run_program(int argc, char** argv, const std::function<int()>& body) {
  // Keeps the mark in every program, however the linker trims.
  asm volatile("" : : "r"(karvo_program_mark) : "memory");
  int status = 0;
  try {
    start_program(argc, argv);
    status = body();
  } catch (const ProgramEnd& end) {
    status = end.status();
  }
  return finish_program(status);
}

}  // namespace platform
