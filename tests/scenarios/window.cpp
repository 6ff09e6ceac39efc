/*
 * Runs one program in the background as its own process group, fed through a pipe, with its screen
 * log and both output streams kept as files in work_. A test types into the pipe and polls those
 * files until the wanted text appears. The run ends in finish(), which closes the pipe and waits,
 * or in kill_all(); both set reaped_, after which the pid is neither signalled nor waited for
 * again.
 */
#include "tests/scenarios/window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace scenarios {

namespace fs = std::filesystem;

Window::Window(const fs::path& drive_root, const fs::path& program, const std::vector<std::string>& arguments,
               const fs::path& directory, const std::map<std::string, std::string>& environment) {
  // Later assignments replace earlier ones: first the inherited environment, then the window's own
  // settings, then the caller's entries, which therefore win even over KARVO_CONSOLE.
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const char* name : {"COMSPEC", "KARVO_COMMAND_TAIL", "KARVO_SCREEN_STATE", "KARVO_SCREEN_STATE_STREAMS"})
    variables.erase(name);
  variables["KARVO_DRIVE_C"] = drive_root.string();
  variables["KARVO_CONSOLE"] = "headless";
  variables["KARVO_SCREEN_LOG"] = (work_ / "screen.log").string();
  for (const auto& [name, value] : environment) variables[name] = value;
  std::vector<std::string> env;
  for (const auto& [name, value] : variables) env.push_back(name + "=" + value);
  std::vector<std::string> args{program.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const std::string out = (work_ / "output").string();
  const std::string err = (work_ / "errors").string();

  // With O_CLOEXEC the started program keeps only the copy of the read end that dup2 puts on
  // descriptor 0. If it also held the write end, closing input_ would never give it an end of
  // input.
  int keys[2];
  if (::pipe2(keys, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  test_support::adopt_orphans();
  // Parent and child both call setpgid, so the group exists whichever of them runs first;
  // kill_all() needs it to signal -pid_.
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::dup2(keys[0], 0);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  ::close(keys[0]);
  input_ = keys[1];
  ::signal(SIGPIPE, SIG_IGN);
}

Window::~Window() {
  if (!reaped_) kill_all();
  if (input_ >= 0) ::close(input_);
}

void Window::type(const std::string& keys) {
  // The constructor ignores SIGPIPE, so a write to a program that has ended returns -1 and throws
  // here instead of killing the test process. After finish() input_ is -1, which throws too.
  if (input_ < 0 || ::write(input_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
    throw std::runtime_error("the window takes no more keys");
}

std::string Window::last_screen() const {
  const auto log = work_ / "screen.log";
  if (!fs::exists(log)) return "(no screen yet)";
  const auto screens = test_support::read_screen_log(log);
  if (screens.empty()) return "(no screen yet)";
  std::string text;
  for (const auto& row : screens.back().text) text += row + "\n";
  return text;
}

bool Window::wait_for_screen(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (last_screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool Window::wait_for_output_end(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string output = test_support::read_file(work_ / "output");
    // The size is tested first because the subtraction is unsigned: 3 bytes of output and a text
    // of 5 would wrap round to a huge offset.
    if (output.size() >= text.size() && output.compare(output.size() - text.size(), text.size(), text) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

test_support::RunResult Window::finish() {
  if (input_ >= 0) {
    ::close(input_);
    input_ = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (!reaped_) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      reaped_ = true;
      // A signal is reported as a shell does it: exit(2) gives 2, an end by SIGTERM (15) gives
      // 143.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      test_support::wait_for_group_end(pid_, deadline);
    } else if (std::chrono::steady_clock::now() > deadline) {
      // This sets reaped_ and a status of 137 (128 + 9), which ends the loop; the output written
      // until then is still returned.
      kill_all();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  test_support::RunResult result;
  result.exit_status = status_;
  result.output = test_support::read_file(work_ / "output");
  result.errors = test_support::read_file(work_ / "errors");
  return result;
}

void Window::kill_all() {
  if (reaped_) return;
  ::kill(-pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // The menu and the game die with the shell, but may still hold the drive
  // when the shell is reaped.
  test_support::wait_for_group_end(pid_, std::chrono::steady_clock::now());
  reaped_ = true;
  status_ = 128 + SIGKILL;
}

}  // namespace scenarios
