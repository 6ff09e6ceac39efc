#pragma once
// Host processes as platform/ starts them: a child with chosen standard
// streams, environment and directory, the files handed to it, and its end.
// Every program the suite starts, DOS or host, is one of these. Internal to
// platform/.
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace platform {

// The environment of a child: ours less the variables through which the
// DOS state is handed on (a child gets fresh ones, never ours), plus
// `added`. As NAME=VALUE strings.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& added);

// A file shared by a parent and its child. Where the system allows, it has
// no name in any folder: a memory file that the child inherits as an open
// descriptor and reaches (as the parent does) under /dev/fd/N, so that a
// kill of either leaves nothing behind. Else it is a named temporary file,
// removed by the parent when it discards the file (at the latest when the
// owner goes).
class HandedFile {
 public:
  HandedFile() = default;
  // A new, empty one; a RunTimeError when none can be made.
  static HandedFile make(const std::string& stem, const std::string& suffix);
  ~HandedFile() { discard(); }
  HandedFile(HandedFile&& other) noexcept;
  HandedFile& operator=(HandedFile&& other) noexcept;
  HandedFile(const HandedFile&) = delete;
  HandedFile& operator=(const HandedFile&) = delete;

  // Where parent and child open it; empty for none.
  const std::filesystem::path& path() const { return path_; }
  // The descriptor a child must inherit to reach it; -1 for a named file.
  int inherited() const { return fd_.get(); }
  void discard();

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
};

// Ctrl-C and Ctrl-\ belong to the child while it runs, as with system().
class SignalsToChild {
 public:
  SignalsToChild();
  ~SignalsToChild();
  SignalsToChild(const SignalsToChild&) = delete;
  SignalsToChild& operator=(const SignalsToChild&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// What a child starts with. Streams -1 keep ours.
struct ChildStart {
  std::vector<std::string> argv;  // argv[0] is the program file itself
  std::vector<std::string> environment;
  std::filesystem::path working_directory;
  int input = -1;
  int output = -1;
  int error = -1;
  std::string what;                    // named by the RunTimeError when it cannot start
  const HandedFile* handed = nullptr;  // inherited by this child alone
  // Also inherited by this child alone (-1: none): its cycle's drive lock
  // and its end of the hand-back (see directory_hold.h).
  int hold = -1;
  int hold_back = -1;
};

// A started child and, once it has ended and been reaped, its exit status
// (128 + N for a child killed by signal N).
class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts it. A RunTimeError when it cannot be started: 76 when the
  // directory is missing, 75 for a file that is no program, 7 when the
  // system has no room for another process.
  static ChildProcess start(const ChildStart& start);
  // One that never ran, as if it had ended with `status`.
  static ChildProcess ended_with(int status);

  bool reaped() const { return reaped_; }
  // Reaps the child if it has ended, without waiting for it.
  void reap_if_ended();
  // Whether it still runs after `milliseconds` (sooner false when it ends
  // meanwhile; it is reaped then).
  bool still_running_after(int milliseconds);
  // Waits for its end; its exit status.
  int wait();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace platform
