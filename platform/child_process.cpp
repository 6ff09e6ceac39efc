#include "platform/child_process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/host_changes.h"
#include "platform/run_time_error.h"

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

// Variables through which this layer hands the DOS state to a child.
bool is_state_variable(std::string_view name) {
  return name.rfind("KARVO_DRIVE_", 0) == 0 || name.rfind("KARVO_DIR_", 0) == 0 ||
         name == "KARVO_CURRENT_DRIVE" || name == "KARVO_COMMAND_TAIL" || name == "KARVO_STATE_OUT" ||
         name == "KARVO_HOLD_FD" || name == "KARVO_HOLD_BACK";
}

// A temporary file of our own (empty), removed by its owner.
fs::path make_temporary(const std::string& stem, const std::string& suffix) {
  std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX" + suffix)).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const UniqueFd made(::mkstemps(buffer.data(), static_cast<int>(suffix.size())));
  if (!made) throw RunTimeError(error_code_from_errno(errno), "temporary file " + pattern);
  return fs::path(buffer.data());
}

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 255;
}

// What a child reports through the report pipe when it cannot start.
enum class StartFailure : int { directory = 1, program = 2 };

// The strings as execve takes them: pointers into `strings`, then null.
std::vector<char*> pointers_to(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const auto& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The child's side, from the fork on: only async-signal-safe calls. A
// start that fails is told to the parent on `report` (failure, errno).
[[noreturn]] void become_child(const ChildStart& how, char* const* args, char* const* envp, const char* dir,
                               int report) {
  const int fds[3] = {how.input, how.output, how.error};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] >= 0 && fds[target] != target) ::dup2(fds[target], target);
  }
  // This child alone inherits the handed file.
  if (how.handed && how.handed->inherited() >= 0) ::fcntl(how.handed->inherited(), F_SETFD, 0);
  if (how.hold >= 0) ::fcntl(how.hold, F_SETFD, 0);
  if (how.hold_back >= 0) ::fcntl(how.hold_back, F_SETFD, 0);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGQUIT, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  int failure[2] = {0, 0};
  if (::chdir(dir) != 0) {
    failure[0] = static_cast<int>(StartFailure::directory);
  } else {
    ::execve(args[0], args, envp);
    failure[0] = static_cast<int>(StartFailure::program);
  }
  failure[1] = errno;
  ssize_t ignored = ::write(report, failure, sizeof failure);
  (void)ignored;
  ::_exit(127);
}

// Reads what the child `pid` reported on `report` before its exec: nothing
// when it started (the pipe closed by the exec). A report is a start that
// failed: the child is reaped and the failure thrown.
void throw_if_not_started(pid_t pid, int report, const std::string& dir, const std::string& what) {
  int failure[2] = {0, 0};
  ssize_t n;
  do {
    n = ::read(report, failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof failure)) return;
  int ws;
  while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  if (failure[0] == static_cast<int>(StartFailure::directory)) throw RunTimeError(error_code::path_not_found, dir);
  const int code = failure[1] == ENOEXEC ? error_code::path_file_access_error : error_code_from_errno(failure[1]);
  throw RunTimeError(code, what);
}

}  // namespace

std::vector<std::string> environment_with(const std::map<std::string, std::string>& added) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name(entry.substr(0, eq));
    if (is_state_variable(name)) continue;
    env[name] = std::string(entry.substr(eq + 1));
  }
  for (const auto& [k, v] : added) env[k] = v;
  std::vector<std::string> out;
  out.reserve(env.size());
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

// ---------------------------------------------------------------- HandedFile

HandedFile HandedFile::make(const std::string& stem, const std::string& suffix) {
  UniqueFd fd(::memfd_create(stem.c_str(), MFD_CLOEXEC));
  // Never one of the standard streams the child gets.
  if (fd && fd.get() < 3) fd.reset(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
  HandedFile file;
  if (fd) {
    file.path_ = "/dev/fd/" + std::to_string(fd.get());
    if (::access(file.path_.c_str(), R_OK | W_OK) == 0) {
      file.fd_ = std::move(fd);
      return file;
    }
    // No /dev/fd (no /proc): the named form below.
  }
  file.path_ = make_temporary(stem, suffix);
  return file;
}

HandedFile::HandedFile(HandedFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::move(other.fd_)) {}

HandedFile& HandedFile::operator=(HandedFile&& other) noexcept {
  if (this != &other) {
    discard();
    path_ = std::exchange(other.path_, {});
    fd_ = std::move(other.fd_);
  }
  return *this;
}

void HandedFile::discard() {
  if (fd_) {
    fd_.reset();  // the memory file goes with its last descriptor
  } else if (!path_.empty()) {
    ::unlink(path_.c_str());
  }
  path_.clear();
}

// ------------------------------------------------------------ SignalsToChild

SignalsToChild::SignalsToChild() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int_);
  ::sigaction(SIGQUIT, &ignore, &old_quit_);
}

SignalsToChild::~SignalsToChild() {
  ::sigaction(SIGINT, &old_int_, nullptr);
  ::sigaction(SIGQUIT, &old_quit_, nullptr);
}

// -------------------------------------------------------------- ChildProcess

ChildProcess ChildProcess::start(const ChildStart& how) {
  const std::vector<char*> args = pointers_to(how.argv);
  const std::vector<char*> envp = pointers_to(how.environment);
  const std::string dir = how.working_directory.string();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw RunTimeError(error_code_from_errno(errno), how.what);
  const UniqueFd report_reader(report[0]);
  UniqueFd report_writer(report[1]);
  note_host_change();  // the child may change any folder from now on
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    throw RunTimeError(e == ENOMEM || e == EAGAIN ? error_code::out_of_memory : error_code_from_errno(e), how.what);
  }
  if (pid == 0) become_child(how, args.data(), envp.data(), dir.c_str(), report_writer.get());
  report_writer.reset();  // the child's copy alone is left: the exec closes it
  throw_if_not_started(pid, report_reader.get(), dir, how.what);
  ChildProcess child;
  child.pid_ = pid;
  return child;
}

ChildProcess ChildProcess::ended_with(int status) {
  ChildProcess child;
  child.reaped_ = true;
  child.status_ = status;
  return child;
}

void ChildProcess::reap_if_ended() {
  int ws = 0;
  if (!reaped_ && pid_ > 0 && ::waitpid(pid_, &ws, WNOHANG) == pid_) {
    status_ = status_of(ws);
    reaped_ = true;
    note_host_change();
  }
}

bool ChildProcess::still_running_after(int milliseconds) {
  for (int waited = 0;; waited += 10) {
    reap_if_ended();
    if (reaped_ || waited >= milliseconds) return !reaped_;
    ::usleep(10'000);
  }
}

int ChildProcess::wait() {
  if (!reaped_ && pid_ > 0) {
    int ws = 0;
    while (::waitpid(pid_, &ws, 0) < 0) {
      if (errno != EINTR) {
        ws = 0;
        break;
      }
    }
    status_ = status_of(ws);
    reaped_ = true;
    note_host_change();
  }
  return status_;
}

}  // namespace platform
