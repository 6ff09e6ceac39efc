#include "platform/command_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/console.h"
#include "platform/program_lookup.h"
#include "platform/run_time_error.h"
#include "platform/started_program.h"
#include "platform/unique_fd.h"

namespace platform {

namespace {

// A program whose standard output and error go into a pipe that the parent
// reads without blocking.
struct PipedProgram {
  StartedProgram program;
  UniqueFd reader;
};

PipedProgram start_with_output_pipe(const FileSystem& fs, const std::string& dos_path, std::string_view tail) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw RunTimeError(error_code_from_errno(errno), "pipe");
  PipedProgram piped{{}, UniqueFd(pipe_fds[0])};
  UniqueFd writer(pipe_fds[1]);
  ChildStreams streams;
  streams.output = writer.get();
  piped.program = start_program(fs, dos_path, tail, streams, writer.get());
  writer.reset();  // the child's copy alone is left: the pipe closes when it ends
  ::fcntl(piped.reader.get(), F_SETFL, ::fcntl(piped.reader.get(), F_GETFL) | O_NONBLOCK);
  return piped;
}

// Puts what the pipe holds now onto the screen; false once the pipe has
// closed.
bool show_waiting_output(Console& console, int reader) {
  char buffer[4096];
  bool open = true;
  bool got = false;
  for (;;) {
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    if (n > 0) {
      console.program_output(std::string_view(buffer, static_cast<std::size_t>(n)));
      got = true;
      continue;
    }
    if (n == 0) open = false;
    if (n < 0 && errno == EINTR) continue;
    break;  // closed, or nothing more for now
  }
  if (got) console.refresh();
  return open;
}

// The child's output goes onto the screen as it comes; the pipe is always
// drained so the child never blocks. This ends when the pipe closes, or
// when the child has ended and nothing more is waiting (a program it left
// running in the background may hold the pipe open).
void show_output_until_done(Console& console, ChildProcess& child, int reader) {
  for (;;) {
    pollfd p{reader, POLLIN, 0};
    const int ready = ::poll(&p, 1, child.reaped() ? 0 : 50);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {
      if (child.reaped()) return;
      child.reap_if_ended();
      continue;
    }
    if (!show_waiting_output(console, reader)) return;
  }
}

}  // namespace

int run_shell_command(Console& console, FileSystem& fs, std::string_view command_line) {
  if (command_line.size() > 124) throw RunTimeError(error_code::illegal_function_call, std::string(command_line));
  const std::string comspec = command_shell(fs);
  resolve_command_shell(fs, comspec);
  console.refresh();  // the screen is current before the child writes to it

  SignalsToChild signals;
  PipedProgram piped = start_with_output_pipe(fs, comspec, " /C " + std::string(command_line));
  try {
    show_output_until_done(console, piped.program.process, piped.reader.get());
  } catch (...) {
    piped.reader.reset();
    finish_program(fs, piped.program);
    throw;
  }
  piped.reader.reset();
  return finish_program(fs, piped.program);
}

}  // namespace platform
