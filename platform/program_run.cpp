#include "platform/program_run.h"

#include <sys/socket.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/directory_hold.h"
#include "platform/file_system.h"
#include "platform/program_lookup.h"
#include "platform/started_program.h"
#include "platform/words.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The command tail as far as a NUL, which no argument can hold.
std::string without_nul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// A native child: the DOS state goes in through the environment and comes
// back through the file named by KARVO_STATE_OUT.
StartedProgram start_host(const FileSystem& fs, const fs::path& host, std::string_view tail,
                          const ChildStreams& streams, int error) {
  StartedProgram program;
  program.state_file = HandedFile::make("karvo-state", "");
  const std::string text = without_nul(tail);
  auto added = fs.child_environment();
  added["KARVO_COMMAND_TAIL"] = text;
  added["KARVO_STATE_OUT"] = program.state_file.path().string();
  // The drive lock of the cycle goes down to the child, and comes back up
  // (at a launch) over a socket pair that nothing else can reach.
  const int hold = hold_for_children();
  if (hold >= 0) added["KARVO_HOLD_FD"] = std::to_string(hold);
  int pair[2] = {-1, -1};
  UniqueFd child_end;
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
    program.hold_back.reset(pair[0]);
    child_end.reset(pair[1]);
    added["KARVO_HOLD_BACK"] = std::to_string(child_end.get());
  }
  std::vector<std::string> argv{host.string()};
  for (auto& w : split_words(text, WordBreaks::blanks)) argv.push_back(std::move(w));
  ChildStart start{std::move(argv), environment_with(added), fs.host_working_directory(),
                   streams.input, streams.output, error, host.string(),
                   &program.state_file};
  start.hold = hold;
  start.hold_back = child_end.get();
  program.process = ChildProcess::start(start);
  // Here the child's end closes: what the child sends waits in the pair.
  return program;
}

StartedProgram start_dos(const FileSystem& fs, std::string_view dos_path, std::string_view tail,
                         const ChildStreams& streams) {
  StartedProgram program;
  program.process = start_in_emulator(fs, dos_path, without_nul(tail), streams, program.emulator);
  return program;
}

}  // namespace

StartedProgram start_program(const FileSystem& fs, std::string_view dos_path, std::string_view tail,
                             const ChildStreams& streams, int error) {
  const fs::path host = fs.resolve_existing(dos_path);
  switch (executable_kind(host)) {
    case ExecutableKind::dos:
      return start_dos(fs, dos_path, tail, streams);
    case ExecutableKind::batch: {
      const std::string comspec = command_shell(fs);
      const fs::path shell = resolve_command_shell(fs, comspec);
      const std::string shell_tail = " /C " + fs.parse(dos_path).to_string() + std::string(tail);
      if (executable_kind(shell) == ExecutableKind::dos) return start_dos(fs, comspec, shell_tail, streams);
      return start_host(fs, shell, shell_tail, streams, error);
    }
    case ExecutableKind::host:
      break;
  }
  return start_host(fs, host, tail, streams, error);
}

int finish_program(FileSystem& fs, StartedProgram& program) {
  const int status = program.process.wait();
  if (!program.state_file.path().empty()) {
    std::error_code ec;
    if (fs::file_size(program.state_file.path(), ec) > 0 && !ec) fs.read_state(program.state_file.path());
  }
  program.state_file.discard();
  if (program.hold_back) take_handed_back_hold(program.hold_back.get());
  program.hold_back.reset();
  end_emulator_run(program.emulator, status);
  return status;
}

int run_program(FileSystem& fs, std::string_view dos_path, std::string_view tail, const ChildStreams& streams) {
  SignalsToChild signals;
  StartedProgram program = start_program(fs, dos_path, tail, streams, -1);
  return finish_program(fs, program);
}

}  // namespace platform
