#pragma once
// A program of the suite running in the background, as in a second
// terminal window beside the one a test runs others in: headless, with
// keys typed into it while it runs, its own screen log, and its output
// kept. For scenarios with two real processes on one drive.
#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace scenarios {

class Window {
 public:
  // Starts `program` with `arguments` in `directory`, on the drive whose
  // host folder is `drive_root`, with `environment` added.
  Window(const std::filesystem::path& drive_root, const std::filesystem::path& program,
         const std::vector<std::string>& arguments, const std::filesystem::path& directory,
         const std::map<std::string, std::string>& environment = {});
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void type(const std::string& keys);
  // Polls the screen log until its last snapshot (the screen of a key wait
  // or of a program's end) shows `text`; false after `timeout_ms`.
  bool wait_for_screen(const std::string& text, int timeout_ms = 30000);
  // The last snapshot as text, for failure messages.
  std::string last_screen() const;
  // Polls its standard output until it ends with `text`; false after
  // `timeout_ms`.
  bool wait_for_output_end(const std::string& text, int timeout_ms = 30000);

  // Ends the keyboard input and waits for the end (killed after a minute).
  test_support::RunResult finish();
  // Kills the window's process group at once, as closing a terminal window
  // or a power cut does, and reaps it.
  void kill_all();

  pid_t pid() const { return pid_; }

 private:
  test_support::TempDir work_;
  pid_t pid_ = -1;
  int input_ = -1;
  bool reaped_ = false;
  int status_ = -1;
};

}  // namespace scenarios
