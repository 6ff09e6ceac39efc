#include "platform/host_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/child_process.h"
#include "platform/directory_hold.h"
#include "platform/fd_io.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "platform/unique_fd.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The host command's environment, with the drive lock this program holds
// (`hold`, -1 for none) handed on to it.
std::vector<std::string> environment_of(const HostCommand& command, int hold) {
  std::map<std::string, std::string> added = command.environment;
  if (hold >= 0) added["KARVO_HOLD_FD"] = std::to_string(hold);
  return environment_with(added);
}

std::vector<std::string> argv_of(const HostCommand& command) {
  std::vector<std::string> argv{command.program.string()};
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  return argv;
}

// A handed file and the descriptor of it that the child gets as a
// standard stream.
struct ChildStream {
  HandedFile file;
  UniqueFd fd;
};

// Given input is read from a file of its own, so that its size is no
// matter and the child's reads are those of any file.
ChildStream given_input(const std::string& bytes) {
  ChildStream input{HandedFile::make("karvo-input", ""), {}};
  const std::string path = input.file.path().string();
  UniqueFd writing(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  const HostResult written = writing ? fd_io::write_all(writing.get(), bytes) : HostResult::from_errno();
  if (!written) throw RunTimeError(error_code_from_errno(written.error().value()), path);
  writing.reset();
  input.fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.fd) {
    const int failure = errno;
    throw RunTimeError(error_code_from_errno(failure), path);
  }
  return input;
}

// The file that standard output and error are caught into.
ChildStream output_catcher() {
  ChildStream output{HandedFile::make("karvo-output", ""), {}};
  const std::string path = output.file.path().string();
  output.fd.reset(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!output.fd) {
    const int failure = errno;
    throw RunTimeError(error_code_from_errno(failure), path);
  }
  return output;
}

}  // namespace

int run_host_command(const HostCommand& command) {
  std::optional<ChildStream> input;
  if (command.input) input = given_input(*command.input);
  std::optional<ChildStream> output;
  if (command.captured_output) output = output_catcher();
  SignalsToChild signals;
  const int out = output ? output->fd.get() : -1;
  const int hold = hold_for_children();
  ChildStart start{argv_of(command), environment_of(command, hold), command.working_directory,
                   input ? input->fd.get() : -1, out, out, command.program.string(), nullptr};
  start.hold = hold;
  ChildProcess child = ChildProcess::start(start);
  const int status = child.wait();
  if (output) {
    (void)read_host_file(output->file.path(), *command.captured_output);  // none caught: empty
  }
  return status;
}

[[noreturn]] void replace_with_host_command(const HostCommand& command) {
  // The program in this one's place keeps the drive lock this one holds.
  const int hold = hold_for_children();
  std::vector<std::string> argv = argv_of(command), env = environment_of(command, hold);
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  if (::chdir(command.working_directory.c_str()) != 0)
    throw RunTimeError(error_code::path_not_found, command.working_directory.string());
  if (hold >= 0) ::fcntl(hold, F_SETFD, 0);
  ::execve(args[0], args.data(), envp.data());
  if (hold >= 0) ::fcntl(hold, F_SETFD, FD_CLOEXEC);
  int code = errno == ENOEXEC ? error_code::path_file_access_error : error_code_from_errno(errno);
  throw RunTimeError(code, command.program.string());
}

fs::path running_program_file() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw RunTimeError(error_code_from_errno(ec.value()), "/proc/self/exe");
  return self;
}

}  // namespace platform
