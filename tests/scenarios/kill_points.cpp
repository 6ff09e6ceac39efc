/*
 * Cuts a program's run short with SIGKILL at a chosen instant, so that a test can look at what is
 * left on disk. There are two independent ways. For system calls, calls_made() finds which ones a
 * run uses, and kill_at_every_call() then steps through them with a caller's function built on
 * run_killed_at_call(). For outside commands, a generated script stands in as the command shell
 * and takes its orders from environment variables, which the kill_..._command() functions build.
 * The script keeps its count and log in files, because each command starts it as a new process.
 */
#include "tests/scenarios/kill_points.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace scenarios {

namespace fs = std::filesystem;

namespace {

fs::path strace_program() {
  for (const char* candidate : {"/usr/bin/strace", "/bin/strace"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return {};
}

// The leak check of a sanitizer build cannot run under a tracer: it would
// fail every traced run at its end.
test_support::RunOptions without_leak_check(test_support::RunOptions options) {
  // An ASAN_OPTIONS entry in `options` wins over the one this process inherited. The switch goes
  // last because a later setting overrides an earlier one: "detect_leaks=1" becomes
  // "detect_leaks=1:detect_leaks=0".
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string value = options.environment.count("ASAN_OPTIONS") ? options.environment["ASAN_OPTIONS"]
                                                                 : std::string(asan ? asan : "");
  options.environment["ASAN_OPTIONS"] = (value.empty() ? "" : value + ":") + "detect_leaks=0";
  return options;
}

}  // namespace

std::string why_calls_cannot_be_killed() {
  // The trial runs once per test process, and every later call gets the same answer.
  static const std::string why = [] {
    const fs::path strace = strace_program();
    if (strace.empty()) return std::string("strace is not installed");
    // Tracing can be forbidden (a container without ptrace): then a trial
    // kill does not come.
    auto trial = test_support::run(strace, {"-qq", "-o", "/dev/null", "-e", "trace=getpid", "-e",
                                            "inject=getpid:signal=KILL", "--", "/bin/sh", "-c", "echo $$"});
    // 128 + 9 is the exit status of a run ended by SIGKILL (signal 9); any other status means the
    // injected kill did not arrive.
    if (trial.exit_status != 128 + 9) return "strace cannot trace here: " + trial.errors;
    return std::string();
  }();
  return why;
}

test_support::RunResult run_killed_at_call(const std::string& call, int nth, const fs::path& program,
                                           const std::vector<std::string>& arguments,
                                           const test_support::RunOptions& options) {
  // For "rename" and 3 the filter reads "inject=rename:signal=KILL:when=3". A program that makes
  // fewer calls than `nth` runs to its own end and returns its own status, which is how a sweep
  // learns that it is done. The "--" keeps the program's arguments from being read as strace's.
  std::vector<std::string> strace_arguments = {"-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                                               "inject=" + call + ":signal=KILL:when=" + std::to_string(nth),
                                               "--", program.string()};
  strace_arguments.insert(strace_arguments.end(), arguments.begin(), arguments.end());
  return test_support::run(strace_program(), strace_arguments, without_leak_check(options));
}

// Several names are variants of one operation (rename, renameat, renameat2), and a program seldom
// uses them all. Narrow the list with calls_made() before a sweep, since kill_at_every_call()
// fails on a call that never comes.
const std::vector<std::string>& file_changing_calls() {
  static const std::vector<std::string> calls = {"openat", "creat",  "write",  "pwrite64", "writev",
                                                 "ftruncate", "fsync", "fdatasync", "rename", "renameat",
                                                 "renameat2", "unlink", "unlinkat", "mkdir", "rmdir"};
  return calls;
}

// The program really runs here, with all its effects on the drive, so the starting state has to be
// restored before the sweep.
std::vector<std::string> calls_made(const std::vector<std::string>& calls, const fs::path& program,
                                    const std::vector<std::string>& arguments,
                                    const test_support::RunOptions& options) {
  test_support::TempDir folder;
  const fs::path counts = folder / "counts";
  std::string traced;
  for (const auto& call : calls) traced += (traced.empty() ? "" : ",") + call;
  std::vector<std::string> strace_arguments = {"-qq", "-c", "-o", counts.string(), "-e", "trace=" + traced, "--",
                                               program.string()};
  strace_arguments.insert(strace_arguments.end(), arguments.begin(), arguments.end());
  const auto result = test_support::run(strace_program(), strace_arguments, without_leak_check(options));
  EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
  // The table's rows end in the call's name.
  std::set<std::string> counted;
  // The heading and the total row put their last words into the set too; that does no harm, as
  // only names from `calls` are looked up.
  std::istringstream table(test_support::read_file(counts));
  for (std::string line; std::getline(table, line);) {
    const auto last = line.find_last_of(' ');
    counted.insert(line.substr(last == std::string::npos ? 0 : last + 1));
  }
  std::vector<std::string> made;
  for (const auto& call : calls) {
    if (counted.count(call)) made.push_back(call);
  }
  return made;
}

void kill_at_every_call(const std::vector<std::string>& calls,
                        const std::function<test_support::RunResult(const std::string& call, int nth)>& run,
                        const std::function<void(bool finished)>& check) {
  for (const auto& call : calls) {
    int kills = 0;
    // With three calls of rename, runs 1 to 3 are killed and run 4 ends by itself, leaving `kills`
    // at 3.
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE("killed at " + call + " call " + std::to_string(nth));
      ASSERT_LT(nth, 10000) << "the run never ends by itself";
      const auto result = run(call, nth);
      const bool finished = result.exit_status != 128 + 9;
      if (finished) {
        EXPECT_EQ(result.exit_status, 0) << result.output << result.errors;
      }
      check(finished);
      // HasFailure() covers the whole test so far, so a failure from before the sweep also ends it
      // after one run.
      if (finished || ::testing::Test::HasFailure()) break;
      ++kills;
    }
    if (::testing::Test::HasFailure()) return;
    // A call the program no longer makes would leave its instants untested.
    EXPECT_GT(kills, 0) << "the run makes no " << call << " call, so no kill came";
  }
}

// The count and the command line are written before any kill, so the log includes the command that
// was cut. "kill -KILL 0" hits every process in the script's group, so the program under test must
// run in a group apart from the test's own. `log_dir` must exist and be fresh for each run, or the
// count goes on from the last one.
void write_counting_shell(const fs::path& drive_root, const fs::path& log_dir) {
  const auto script = drive_root / "COUNTER.SH";
  std::ofstream(script) << "#!/bin/bash\n"
                           "log='" << log_dir.string() << "'\n"
                           "n=$(( $(cat \"$log/count\" 2>/dev/null || echo 0) + 1 ))\n"
                           "echo \"$n\" > \"$log/count\"\n"
                           "printf '%s\\n' \"$KARVO_COMMAND_TAIL\" >> \"$log/commands\"\n"
                           "if [ \"$n\" = \"$KILL_AT\" ] && [ \"$KILL_WHEN\" = before ]; then kill -KILL 0; fi\n"
                           "if [ \"$n\" = \"$KILL_AT\" ] && [ \"$KILL_WHEN\" = inside ]; then\n"
                           // The command's first call of KILL_CALL (in any of its
                           // processes) kills it; then the whole group goes.
                           "  ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                           "strace -f -qq -o /dev/null -e trace=$KILL_CALL -e inject=$KILL_CALL:signal=KILL:when=1 "
                           "'" << (drive_root / "COMMAND.COM").string() << "' \"$@\"\n"
                           "  status=$?\n"
                           "  [ $status = 137 ] && kill -KILL 0\n"
                           "  exit $status\n"
                           "fi\n"
                           "'" << (drive_root / "COMMAND.COM").string() << "' \"$@\"\n"
                           "status=$?\n"
                           "if [ \"$n\" = \"$KILL_AT\" ] && [ \"$KILL_WHEN\" = after ]; then kill -KILL 0; fi\n"
                           "exit $status\n";
  ::chmod(script.c_str(), 0755);
}

// Entry i is command number i + 1 in the terms of kill_at_command(). With no log there were no
// commands, and the list is empty.
std::vector<std::string> logged_commands(const fs::path& log_dir) {
  std::vector<std::string> commands;
  std::ifstream in(log_dir / "commands");
  for (std::string line; std::getline(in, line);) commands.push_back(line);
  return commands;
}

// The script counts from 1, so an `at` of 0 matches no command and the run is only logged.
std::map<std::string, std::string> kill_at_command(std::size_t at, const std::string& when) {
  return {{"COMSPEC", "C:\\COUNTER.SH"}, {"KILL_AT", std::to_string(at)}, {"KILL_WHEN", when}};
}

// The script's "inside" branch reads KILL_CALL as well, so that mode is set up here and not
// through kill_at_command() alone.
std::map<std::string, std::string> kill_inside_command(std::size_t at, const std::string& call) {
  auto environment = kill_at_command(at, "inside");
  environment["KILL_CALL"] = call;
  return environment;
}

}  // namespace scenarios
