/*
 * Gives tests temporary folders, whole-file access and a way to run a program and collect what it
 * prints. At the centre is run: it forks the child into a process group of its own, serves its
 * input and both outputs in one poll loop, reaps it, and leaves the rest of the group to
 * wait_for_group_end. One deadline covers the loop and that last wait. Orphans of the child can be
 * waited for because adopt_orphans is called before the fork. make_drive builds on run, and
 * read_screen_log on read_file.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test_support {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("karvo-test-" + std::to_string(rd()));
    // The call returns false for a folder that already exists, so a name is taken only when this
    // call made it; otherwise another number is tried.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  if (std::getenv("KARVO_KEEP_TEST_DIRS")) {
    std::cerr << "kept " << path_ << "\n";
    return;
  }
  // A destructor must not throw, so a folder that cannot be removed is passed over.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

namespace {

std::vector<std::string> build_environment(const RunOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Split at the first '=', because a value may hold more of them: "A=b=c" is A with the value
    // "b=c".
    auto eq = entry.find('=');
    if (eq == std::string::npos) continue;
    env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  // Names are taken out before the caller's are added, so a variable named in both unset and
  // environment ends up set.
  for (const auto& name : options.unset) env.erase(name);
  for (const auto& [k, v] : options.environment) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

void adopt_orphans() {
  // The static makes the prctl call happen once in the process, however often this is called.
  static const bool adopted = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)adopted;
}

// Reaps the children in the group one by one until waitpid reports none. After the kill at the
// deadline it still waits for them to end, and in_time, now false, prevents a second kill.
bool wait_for_group_end(pid_t group, std::chrono::steady_clock::time_point deadline) {
  bool in_time = true;
  for (;;) {
    int status = 0;
    const pid_t ended = waitpid(-group, &status, WNOHANG);
    // Others may be waiting behind the one just reaped, so look again without a pause.
    if (ended > 0 || (ended < 0 && errno == EINTR)) continue;
    if (ended < 0) return in_time;  // none left
    if (in_time && std::chrono::steady_clock::now() >= deadline) {
      kill(-group, SIGKILL);
      in_time = false;
    }
    // With no descriptors poll is just a sleep of 1 ms.
    poll(nullptr, 0, 1);
  }
}

RunResult run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
  auto env = build_environment(options);
  std::vector<std::string> args{program.string()};
  args.insert(args.end(), arguments.begin(), arguments.end());

  adopt_orphans();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The copies at 0 to 2 are enough. If the child kept the write end of its own input pipe, it
    // would never see the end of its input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    setpgid(0, 0);
    // Status 126 means the folder could not be entered, and 127 below that the program could not
    // be started. _exit leaves the parent's exit handlers and copied stream buffers alone.
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0) _exit(126);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Comes after chdir, so a relative program path is looked up from the working directory.
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  setpgid(pid, pid);  // as the child does: a kill of the group cannot come before the group
  // The parent must drop the child's ends: a read of the output reports its end only when no write
  // end is open.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A child may end without reading all its input. The write then fails with EPIPE instead of
  // ending the test process.
  signal(SIGPIPE, SIG_IGN);

  RunResult result;
  std::size_t written = 0;
  int in_fd = in_pipe[1];
  if (options.input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write could wait for the child to read while the child waits for its output to be
    // taken, and neither would go on.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool out_open = true, err_open = true;
  // Runs until both outputs are closed, not until the child exits; a process left behind that
  // holds one open keeps the loop going up to the deadline.
  while (out_open || err_open) {
    std::vector<pollfd> fds;
    if (out_open) fds.push_back({out_pipe[0], POLLIN, 0});
    if (err_open) fds.push_back({err_pipe[0], POLLIN, 0});
    if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(-pid, SIGKILL);
      result.errors += "\n[test_support: killed after timeout]\n";
      break;
    }
    // Waits at most a second at a time; when nothing is ready the time left is worked out again.
    int n = poll(fds.data(), fds.size(), static_cast<int>(std::min<long>(left.count(), 1000)));
    if (n <= 0) continue;
    for (auto& p : fds) {
      if (!p.revents) continue;
      if (p.fd == in_fd) {
        ssize_t w = write(in_fd, options.input.data() + written, options.input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        // EAGAIN keeps the position for the next round. Another error counts the rest as written,
        // so that the pipe is closed below.
        if (w < 0 && errno != EAGAIN) written = options.input.size();
        if (written >= options.input.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[4096];
      ssize_t r = read(p.fd, buf, sizeof buf);
      // A hang-up sets revents too, and the read then returns 0, which marks this output as ended.
      if (r <= 0) {
        if (p.fd == out_pipe[0]) out_open = false;
        else err_open = false;
        continue;
      }
      (p.fd == out_pipe[0] ? result.output : result.errors).append(buf, static_cast<std::size_t>(r));
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  // The child is reaped by its own id first, because wait_for_group_end throws away the statuses
  // it collects.
  waitpid(pid, &status, 0);
  // A program killed at the deadline ends by signal 9 and so gives 128 + 9 = 137.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_status = 128 + WTERMSIG(status);
  if (!wait_for_group_end(pid, deadline))
    result.errors += "\n[test_support: killed what the program left running after timeout]\n";
  return result;
}

std::filesystem::path bin_dir() { return KARVO_BIN_DIR; }
std::filesystem::path source_dir() { return KARVO_SOURCE_DIR; }

std::filesystem::path fixtures_dir() {
  std::filesystem::path dir = KARVO_FIXTURES_DIR;
  return std::filesystem::is_directory(dir) ? dir : std::filesystem::path{};
}

void make_drive(const std::filesystem::path& root) {
  RunOptions options;
  // The script is given the folder above bin_dir(), not bin_dir() itself.
  options.environment["KARVO_BUILD_DIR"] = bin_dir().parent_path().string();
  auto result = run("/bin/bash", {(source_dir() / "scripts" / "make-drive").string(), root.string()}, options);
  if (result.exit_status != 0)
    throw std::runtime_error("make-drive failed: " + result.output + result.errors);
}

const std::vector<PlacedProgram>& drive_programs() {
  static const std::vector<PlacedProgram> programs = {
      {"command", "COMMAND.COM"},         {"pkzip", "PKWARE/PKZIP.EXE"},
      {"pkunzip", "PKWARE/PKUNZIP.EXE"},  {"sort", "DOS/SORT.EXE"},
      {"zzt", "ZZT/ZZT.EXE"},             {"karvoexe", "KARVO/KARVOEXE.EXE"},
      {"karvoset", "KARVO/KARVOSET.EXE"}, {"quintel", "KARVO/QUINTEL.EXE"},
      {"brandove", "KARVO/BRANDOVE.EXE"}, {"tormeld", "KARVO/TORMELD.EXE"},
  };
  return programs;
}

std::vector<ScreenSnapshot> read_screen_log(const std::filesystem::path& file) {
  std::vector<ScreenSnapshot> snapshots;
  std::istringstream in(read_file(file));
  std::string line;
  while (std::getline(in, line)) {
    // rfind from position 0 tests for a prefix; lines between snapshots are skipped.
    if (line.rfind("--- screen ", 0) != 0) continue;
    ScreenSnapshot s;
    // "--- screen page=0 cursor=3,7" gives page 0, row 3 and column 7; a field that does not match
    // keeps its 0.
    std::sscanf(line.c_str(), "--- screen page=%d cursor=%d,%d", &s.page, &s.cursor_row, &s.cursor_column);
    // The count is tested before getline, so the separator line is not swallowed. A log that
    // breaks off gives a last snapshot with fewer lines.
    for (int i = 0; i < 25 && std::getline(in, line); ++i) s.text.push_back(line);
    std::getline(in, line);  // --- attributes
    for (int i = 0; i < 25 && std::getline(in, line); ++i) s.attributes.push_back(line);
    snapshots.push_back(std::move(s));
  }
  return snapshots;
}

}  // namespace test_support
