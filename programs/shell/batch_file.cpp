#include "programs/shell/batch_file.h"

#include "platform/files.h"
#include "platform/run_time_error.h"
#include "programs/shell/command_text.h"
#include "programs/shell/shell.h"

namespace shell {

using platform::RunTimeError;

std::optional<std::string> BatchFile::next_line() {
  platform::TextInput in(*fs_, dos_path_);
  in.seek(offset_);
  if (in.at_end()) return std::nullopt;
  std::string line;
  for (int c = in.get(); c >= 0; c = in.get()) {
    ++offset_;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int Shell::run_batch(const std::string& dos_path, std::vector<std::string> arguments) {
  const bool called = batch_depth_ > 0;
  const bool saved_echo = echo_on_;
  if (!called) echo_on_ = true;
  ++batch_depth_;
  struct DepthGuard {
    int& depth;
    ~DepthGuard() { --depth; }
  } guard{batch_depth_};

  BatchFile batch(fs_, dos_path);
  int status = 0;
  // A batch job ends with the ERRORLEVEL of the last program it ran, as on
  // DOS, whatever echo or cd came after it: a menu that stopped on an error
  // is not reported as a success by the farewell lines that follow it.
  if (!called) errorlevel_.reset();
  while (!exit_requested_) {
    std::optional<std::string> line;
    try {
      line = batch.next_line();
    } catch (const RunTimeError& error) {
      say(opening_failure(error, "Batch file missing") + dos_line_end);
      break;
    }
    if (!line) break;
    std::string text = substitute_parameters(*line, arguments);
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == ':') continue;  // empty line or label
    if (echo_on_ && text[start] != '@') say(dos_line_end + prompt() + text.substr(start) + dos_line_end);
    status = run_line(text);
    if (batch_broken_off_) {
      // The whole batch job ends, the files it chained to and its callers too.
      chain_.reset();
      break;
    }
    if (chain_) {
      batch = BatchFile(fs_, std::move(chain_->path));
      arguments = std::move(chain_->arguments);
      chain_.reset();
    }
  }
  if (!called) {
    echo_on_ = saved_echo;
    batch_broken_off_ = false;
    if (errorlevel_) status = *errorlevel_;
  }
  return status;
}

}  // namespace shell
