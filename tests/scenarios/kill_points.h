#pragma once
// Kills at chosen instants of a program's run, as a power cut would leave
// it: at the n-th call of a system call (strace delivers SIGKILL as the
// program enters the call, so the call never runs), or before or after an
// outside command (a command shell of the test's own, named by COMSPEC,
// counts the commands and kills the whole process group at the chosen one).
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace scenarios {

// Why system calls cannot be killed here (no strace, or tracing is not
// allowed); empty when they can.
std::string why_calls_cannot_be_killed();

// Runs `program` under strace, killed as it enters its own `nth` call of
// `call` (calls of its children are not counted).
test_support::RunResult run_killed_at_call(const std::string& call, int nth, const std::filesystem::path& program,
                                           const std::vector<std::string>& arguments,
                                           const test_support::RunOptions& options);

// The system calls by which a program changes a file: creates, opens for
// writing (and, so that truncating opens are among them, every open),
// writes, syncs, renames, deletes.
const std::vector<std::string>& file_changing_calls();
// Those of `calls` that `program` makes itself in an uncut run (strace's
// count), in the order given: a sweep over them then misses none it makes.
std::vector<std::string> calls_made(const std::vector<std::string>& calls, const std::filesystem::path& program,
                                    const std::vector<std::string>& arguments,
                                    const test_support::RunOptions& options);

// Kills a run at each call of each of `calls` in turn, the first, the
// second ... until a run ends by itself. `run` starts the program killed at
// that call (through run_killed_at_call) from the state it must start from;
// `check` looks at what the kill left, or, with `finished`, what the whole
// run left. Stops at the first failure; a call the run never makes fails.
void kill_at_every_call(const std::vector<std::string>& calls,
                        const std::function<test_support::RunResult(const std::string& call, int nth)>& run,
                        const std::function<void(bool finished)>& check);

// Writes `drive_root`/COUNTER.SH, the counting shell: it runs the drive's
// COMMAND.COM, logs the count and the command lines into `log_dir`, and
// kills its process group before, inside or after the command that
// kill_at_command() or kill_inside_command() names.
void write_counting_shell(const std::filesystem::path& drive_root, const std::filesystem::path& log_dir);
// The command lines the counting shell saw, in order.
std::vector<std::string> logged_commands(const std::filesystem::path& log_dir);
// The environment that routes outside commands through the counting shell
// and kills `when` ("before" or "after") the `at`-th (0: never).
std::map<std::string, std::string> kill_at_command(std::size_t at, const std::string& when);
// The same, killing the `at`-th command (and the whole group) as one of its
// processes enters its first call of `call`, for instance the rename that
// puts a new archive in place; the command runs uncut when it makes no such
// call. Needs strace (why_calls_cannot_be_killed).
std::map<std::string, std::string> kill_inside_command(std::size_t at, const std::string& call);

}  // namespace scenarios
