/*
 * Runs a program in a detached tmux session, with one call of the tmux client for each action, all
 * through run_tmux. The constructor starts a server under a socket name of its own and a session
 * called "test", which the later calls address, and the destructor ends the server. Each answer
 * shows only the state of that moment, so wait_for and wait_for_exit ask again until it fits or
 * the time is up.
 */
#include "tests/support/tmux.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "tests/support/test_support.h"

namespace test_support {
namespace {

// Searches PATH here because run uses execve, which does not. An empty result means there is no
// tmux, and available() reports that.
std::filesystem::path tmux_program() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const auto candidate = std::filesystem::path(dir) / "tmux";
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

bool Tmux::available() { return !tmux_program().empty(); }

Tmux::Tmux(const std::filesystem::path& program, const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& environment, int width, int height) {
  static std::atomic<int> counter{0};
  // The process id keeps test processes running side by side apart, the counter the sessions
  // within one: process 4711 gets karvo-test-4711-0, then karvo-test-4711-1.
  socket_ = "karvo-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  // The command runs through env so that its variables are set exactly;
  // remain-on-exit keeps the last screen and the exit status readable.
  std::vector<std::string> command = {"start-server", ";", "set-option", "-g", "status", "off", ";",
                                      "set-option", "-g", "remain-on-exit", "on", ";",
                                      "new-session", "-d", "-s", "test", "-x", std::to_string(width),
                                      "-y", std::to_string(height), "/usr/bin/env"};
  // env takes words with '=' as variables up to the first one without, so the program's path must
  // not contain that sign.
  for (const auto& [name, value] : environment) command.push_back(name + "=" + value);
  command.push_back(program.string());
  for (const auto& a : arguments) command.push_back(a);
  run_tmux(command);
}

// With remain-on-exit the session outlasts its program, so the server has to be ended explicitly.
Tmux::~Tmux() { run_tmux({"kill-server"}); }

std::string Tmux::run_tmux(const std::vector<std::string>& arguments) {
  // The empty configuration file keeps the user's own tmux settings out of the tests.
  std::vector<std::string> all = {"-L", socket_, "-f", "/dev/null"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  RunOptions options;
  options.timeout_seconds = 20;
  // TMUX is set when the tests are themselves started inside tmux, and new-session could then
  // refuse to nest.
  options.unset = {"TMUX"};
  return run(tmux_program(), all, options).output;
}

// With -l the text "Enter" is typed as five letters; press sends it as the key.
void Tmux::type(const std::string& text) { run_tmux({"send-keys", "-t", "test", "-l", text}); }

void Tmux::press(const std::string& key_name) { run_tmux({"send-keys", "-t", "test", key_name}); }

void Tmux::resize(int width, int height) {
  run_tmux({"resize-window", "-t", "test", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string Tmux::pane_value(const std::string& format) {
  std::string value = run_tmux({"display-message", "-p", "-t", "test", format});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

std::string Tmux::capture(bool with_escapes) {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-t", "test"};
  if (with_escapes) arguments.push_back("-e");
  last_capture_ = run_tmux(arguments);
  return last_capture_;
}

bool Tmux::wait_for(const std::string& text, int timeout_ms, bool with_escapes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Looks before checking the clock, so even a time-out of 0 gives one try. Text that wraps onto
    // the next row is not found, as a newline stands between.
    if (capture(with_escapes).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int Tmux::wait_for_exit(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto out = run_tmux({"display-message", "-p", "-t", "test", "#{pane_dead} #{pane_dead_status}"});
    // An ended pane answers "1 3" for exit status 3, and the number is read from behind the "1 ".
    if (out.rfind("1 ", 0) == 0) return std::atoi(out.c_str() + 2);
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace test_support
