#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"
#include "programs/shell/command_text.h"
#include "programs/shell/shell.h"

// A command line's redirections: its files opened before the command runs,
// the command's streams put onto them, the output closed after.
namespace shell {

using platform::RunTimeError;
using platform::StreamFile;

// The files of one line's redirections; the output goes into the last
// output file named.
struct Redirections {
  std::optional<StreamFile> input;
  std::optional<StreamFile> output;
  std::string input_name;
  std::string output_name;
  bool output_appends = false;
};

namespace {

StreamFile open_stream(platform::FileSystem& fs, const std::string& name, StreamFile::Mode mode) {
  return is_nul_device(name) ? StreamFile::null_device(mode) : StreamFile(fs, name, mode);
}

}  // namespace

int Shell::run_line(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  line.remove_prefix(start);
  if (line.front() == '@') line.remove_prefix(1);

  RedirectedLine redirected = split_redirections(line);
  if (redirected.missing_target) {
    say("Syntax error\r\n");
    return 1;
  }
  std::optional<Redirections> files = open_redirections(redirected);
  if (!files) return 1;
  int status = run_redirected(redirected.command, *files);
  if (!close_output(*files)) status = 1;
  return status;
}

// Every output target is created before the command runs, in the order
// written. Nothing, after the message, when a file cannot be opened.
std::optional<Redirections> Shell::open_redirections(const RedirectedLine& line) {
  Redirections files;
  try {
    if (line.input) {
      files.input = open_stream(fs_, *line.input, StreamFile::Mode::read);
      files.input_name = *line.input;
    }
  } catch (const RunTimeError& error) {
    say(opening_failure(error, "File not found") + dos_line_end);
    return std::nullopt;
  }
  for (const OutputRedirection& target : line.outputs) {
    try {
      files.output = open_stream(
          fs_, target.target, target.append ? StreamFile::Mode::append : StreamFile::Mode::replace);
    } catch (const RunTimeError&) {
      say("File creation error\r\n");
      return std::nullopt;
    }
    files.output_name = target.target;
    files.output_appends = target.append;
  }
  return files;
}

// The command with its streams put onto the files; a run-time error of a
// built-in is its message.
int Shell::run_redirected(std::string_view command, Redirections& files) {
  const Output saved_out = out_;
  const platform::ChildStreams saved_streams = streams_;
  // A DOS program opens the files itself, by these names, in the emulator.
  auto named = [](const std::string& name) { return is_nul_device(name) ? std::string("NUL") : name; };
  if (files.input) {
    streams_.input = files.input->descriptor();
    streams_.input_file = named(files.input_name);
  }
  if (files.output) {
    out_ = Output{&*files.output};
    streams_.output = files.output->descriptor();
    streams_.output_file = named(files.output_name);
    streams_.output_appends = files.output_appends;
  }
  int status = 1;
  try {
    status = run_command(command);
  } catch (const RunTimeError& error) {
    say(platform::error_message(error.code()) + dos_line_end);
    status = 1;
  } catch (const std::exception& error) {
    say(std::string(error.what()) + dos_line_end);
    status = 1;
  }
  out_ = saved_out;
  streams_ = saved_streams;
  return status;
}

bool Shell::close_output(Redirections& files) {
  if (!files.output) return true;
  try {
    files.output->close();
    return true;
  } catch (const RunTimeError& error) {
    platform::write_error_text("The output could not be written completely to " +
                               files.output_name + " (" + platform::error_message(error.code()) +
                               ")\r\n");
    return false;
  }
}

}  // namespace shell
