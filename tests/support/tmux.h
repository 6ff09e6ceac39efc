#pragma once
// Runs a program in a real terminal for tests: a detached tmux session of
// 80 x 25 on a tmux server of its own, keys sent to it and the screen read
// back. Tests skip when tmux is not installed (Tmux::available()).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

class Tmux {
 public:
  static bool available();

  // Starts `program` with `arguments` and the variables of `environment`
  // added, in a terminal of `width` x `height` with no status line.
  Tmux(const std::filesystem::path& program, const std::vector<std::string>& arguments,
       const std::map<std::string, std::string>& environment = {}, int width = 80, int height = 25);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Types `text` as it is (tmux send-keys -l).
  void type(const std::string& text);
  // Presses keys by tmux's names ("Enter", "Up", "KP8", "F1").
  void press(const std::string& key_name);
  // Gives the terminal another size, as a player dragging its window does.
  void resize(int width, int height);

  // The screen as text, one line a row; with escapes, the colours as SGR
  // sequences too (capture-pane -e).
  std::string capture(bool with_escapes = false);

  // A value of the pane in tmux's format language ("#{cursor_flag}": 1 while
  // the cursor is shown; "#{cursor_x}").
  std::string pane_value(const std::string& format);

  // Polls the screen every 50 ms until it holds `text`; false after
  // `timeout_ms`. The last capture is kept for the failure message.
  bool wait_for(const std::string& text, int timeout_ms = 30000, bool with_escapes = false);
  // Polls until the program has ended; its exit status, or -1 on time-out.
  int wait_for_exit(int timeout_ms = 30000);
  const std::string& last_capture() const { return last_capture_; }

 private:
  std::string run_tmux(const std::vector<std::string>& arguments);

  std::string socket_;
  std::string last_capture_;
};

}  // namespace test_support
