#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "platform/console.h"
#include "platform/emulator.h"
#include "platform/fd_io.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/terminal_mode.h"
#include "platform/text_console.h"
#include "platform/window_display.h"

extern char** environ;

namespace platform {

namespace fs = std::filesystem;

namespace {

// Variables through which this layer hands the DOS state to a child; the
// child gets fresh ones, never ours.
bool is_state_variable(std::string_view name) {
  return name.rfind("KARVO_DRIVE_", 0) == 0 || name.rfind("KARVO_DIR_", 0) == 0 ||
         name == "KARVO_CURRENT_DRIVE" || name == "KARVO_COMMAND_TAIL" || name == "KARVO_STATE_OUT";
}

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

// A temporary file of our own (empty), removed by its owner.
fs::path make_temporary(const std::string& stem, const std::string& suffix) {
  std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX" + suffix)).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkstemps(buffer.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw RunTimeError(error_code_from_errno(errno), "temporary file " + pattern);
  ::close(fd);
  return fs::path(buffer.data());
}

// A file shared by a parent and its child. Where the system allows, it has
// no name in any folder: a memory file that the child inherits as an open
// descriptor and reaches (as the parent does) under /dev/fd/N, so that a
// kill of either leaves nothing behind. Else it is a named temporary file,
// removed by the parent when the child has ended.
struct HandedFile {
  fs::path path;
  int fd = -1;  // the inherited descriptor; -1 for a named file

  void discard() {
    if (fd >= 0) {
      ::close(fd);
    } else if (!path.empty()) {
      ::unlink(path.c_str());
    }
    fd = -1;
    path.clear();
  }
};

HandedFile make_handed_file(const std::string& stem, const std::string& suffix) {
  int fd = ::memfd_create(stem.c_str(), MFD_CLOEXEC);
  if (fd >= 0 && fd < 3) {  // never one of the standard streams the child gets
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  if (fd >= 0) {
    HandedFile file{"/dev/fd/" + std::to_string(fd), fd};
    if (::access(file.path.c_str(), R_OK | W_OK) == 0) return file;
    ::close(fd);  // no /dev/fd (no /proc): the named form below
  }
  return HandedFile{make_temporary(stem, suffix), -1};
}

// Ctrl-C and Ctrl-\ belong to the child while it runs, as with system().
class SignalsToChild {
 public:
  SignalsToChild() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~SignalsToChild() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  SignalsToChild(const SignalsToChild&) = delete;
  SignalsToChild& operator=(const SignalsToChild&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// A started child and what it leaves to clean up.
struct Child {
  pid_t pid = -1;
  bool reaped = false;
  int status = 0;
  HandedFile state_file;  // no path: the child hands no DOS state back
  HandedFile conf_file;   // the emulator's configuration
  // A DOS program in the emulator: its DOS file name, the log of the
  // emulator's own output, and whether the terminal's echo is off meanwhile.
  std::string dos_program;
  fs::path emulator_log;
  bool in_window = false;
  bool keyboard_quiet = false;
};

// How long an emulator that cannot open its window takes at most to give up.
constexpr int kWindowOpeningMs = 500;

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 255;
}

// Reaps the child if it has ended, without waiting for it.
void reap_if_ended(Child& child) {
  int ws = 0;
  if (::waitpid(child.pid, &ws, WNOHANG) == child.pid) {
    child.status = status_of(ws);
    child.reaped = true;
  }
}

// Whether the child still runs after `milliseconds` (sooner false when it
// ends meanwhile; it is reaped then).
bool still_running_after(Child& child, int milliseconds) {
  for (int waited = 0;; waited += 10) {
    reap_if_ended(child);
    if (child.reaped || waited >= milliseconds) return !child.reaped;
    ::usleep(10'000);
  }
}

// What a child reports through the error pipe when it cannot start.
enum class StartFailure : int { directory = 1, program = 2 };

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
            int in, int out, int err, std::string_view what, const HandedFile& handed) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::string dir = cwd.string();

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw RunTimeError(error_code_from_errno(errno), std::string(what));
  pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw RunTimeError(e == ENOMEM || e == EAGAIN ? error_code::out_of_memory : error_code_from_errno(e),
                       std::string(what));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    int fds[3] = {in, out, err};
    for (int target = 0; target < 3; ++target) {
      if (fds[target] >= 0 && fds[target] != target) ::dup2(fds[target], target);
    }
    if (handed.fd >= 0) ::fcntl(handed.fd, F_SETFD, 0);  // this child alone inherits it
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    int failure[2] = {0, 0};
    if (::chdir(dir.c_str()) != 0) {
      failure[0] = static_cast<int>(StartFailure::directory);
    } else {
      ::execve(args[0], args.data(), envp.data());
      failure[0] = static_cast<int>(StartFailure::program);
    }
    failure[1] = errno;
    ssize_t ignored = ::write(report[1], failure, sizeof failure);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int failure[2] = {0, 0};
  ssize_t n;
  do {
    n = ::read(report[0], failure, sizeof failure);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof failure)) {
    int ws;
    while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    if (failure[0] == static_cast<int>(StartFailure::directory))
      throw RunTimeError(error_code::path_not_found, dir);
    int code = failure[1] == ENOEXEC ? error_code::path_file_access_error : error_code_from_errno(failure[1]);
    throw RunTimeError(code, std::string(what));
  }
  return pid;
}

std::vector<std::string> words_of(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string without_nul(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

std::string shell_path(const FileSystem& fs) {
  const char* comspec = std::getenv("COMSPEC");
  if (comspec && *comspec) return comspec;
  return std::string(1, fs.current_drive()) + ":\\COMMAND.COM";
}

fs::path resolve_shell(const FileSystem& fs, const std::string& comspec) {
  fs::path host;
  try {
    host = fs.resolve_existing(comspec);
  } catch (const RunTimeError&) {
    throw RunTimeError(error_code::file_not_found, "command shell " + comspec);
  }
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    throw RunTimeError(error_code::file_not_found, "command shell " + comspec);
  return host;
}

// A native child: the DOS state goes in through the environment and comes
// back through the file named by KARVO_STATE_OUT.
Child start_host(const FileSystem& fs, const fs::path& host, std::string_view tail, int in, int out, int err) {
  Child child;
  child.state_file = make_handed_file("karvo-state", "");
  auto added = fs.child_environment();
  added["KARVO_COMMAND_TAIL"] = without_nul(tail);
  added["KARVO_STATE_OUT"] = child.state_file.path.string();
  std::vector<std::string> argv{host.string()};
  for (auto& w : words_of(without_nul(tail))) argv.push_back(std::move(w));
  try {
    child.pid = spawn(argv, environment_with(added), fs.host_working_directory(), in, out, err, host.string(),
                      child.state_file);
  } catch (...) {
    child.state_file.discard();
    throw;
  }
  return child;
}

// A mount command takes the folder in double quotes; a folder whose name
// holds one could not be named safely, so it is refused.
std::string quoted_for_dosbox(const std::string& s) {
  if (s.find('"') != std::string::npos)
    throw RunTimeError(error_code::bad_file_name, "the emulator cannot mount the folder " + s);
  return "\"" + s + "\"";
}

// The emulator at its usual place, else the first along PATH; the bare name
// when there is none, so that starting it fails as a missing program.
std::string dosbox_program() {
  if (fs::exists("/usr/bin/dosbox")) return "/usr/bin/dosbox";
  for (std::string_view path = std::getenv("PATH") ? std::getenv("PATH") : ""; !path.empty();) {
    auto colon = path.find(':');
    fs::path candidate = fs::path(std::string(path.substr(0, colon))) / "dosbox";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    path = colon == std::string_view::npos ? std::string_view{} : path.substr(colon + 1);
  }
  return "dosbox";
}

// The emulator's settings for running one program: a window, no sound and
// no extra devices. The commands that mount the drives and start the
// program go on its command line.
void write_emulator_settings(HandedFile& settings) {
  std::ofstream conf(settings.path, std::ios::binary | std::ios::trunc);
  conf << "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\n"
          "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
          "[cpu]\ncore=auto\ncycles=auto\n"
          "[mixer]\nnosound=true\n"
          "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
          "[sblaster]\nsbtype=none\n"
          "[gus]\ngus=false\n"
          "[midi]\nmpu401=none\nmididevice=none\n"
          "[joystick]\njoysticktype=none\n"
          "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
          "[dos]\nxms=true\nems=true\numb=true\n"
          "[autoexec]\n";
  if (!conf) {
    const std::string path = settings.path.string();
    settings.discard();
    throw RunTimeError(error_code::disk_full, path);
  }
}

// The DOS name under which the emulator opens a redirection's file (named
// as the shell was given it): NUL, or its whole DOS path. Empty for none.
std::string redirection_name(const FileSystem& fs, const std::string& name) {
  if (name.empty()) return {};
  if (equals_ignoring_case(name, "NUL")) return "NUL";
  std::string path = fs.parse(name).to_string();
  if (path.find_first_of(" \t") != std::string::npos)
    throw RunTimeError(error_code::bad_file_name, "the emulator cannot redirect to " + name);
  return path;
}

// The emulator's command line: its settings, then every drive mounted and
// every current directory set as they are here, the screen cleared, the
// program run with its redirections, and the emulator left when it ends.
// The set-up commands are neither echoed nor answered in the window (they
// name host folders): it shows the game alone.
std::vector<std::string> emulator_arguments(const FileSystem& fs, const fs::path& settings, std::string_view dos_path,
                                            std::string_view tail, const ChildStreams& streams) {
  std::vector<std::string> argv{dosbox_program(), "-conf", settings.string()};
  auto command = [&argv](std::string c) {
    argv.push_back("-c");
    argv.push_back(std::move(c));
  };
  std::string redirections;
  if (const std::string input = redirection_name(fs, streams.input_file); !input.empty())
    redirections += " <" + input;
  if (const std::string output = redirection_name(fs, streams.output_file); !output.empty())
    redirections += (streams.output_appends ? " >>" : " >") + output;
  command("@echo off");
  for (const auto& [letter, folder] : fs.drives())
    command(std::string("mount ") + letter + " " + quoted_for_dosbox(folder.string()) + " >nul");
  for (const auto& [letter, folder] : fs.drives()) {
    command(std::string(1, letter) + ":");
    command("cd " + fs.current_directory(letter));
  }
  command(std::string(1, fs.current_drive()) + ":");
  command("cls");
  command(fs.parse(dos_path).to_string() + without_nul(tail) + redirections);
  command("exit");
  return argv;
}

// Where the emulator's own output goes: its log, else nowhere.
int open_emulator_log(const fs::path& log) {
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd >= 0 ? fd : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

// A DOS program that could not be started: the caller goes on as after a
// failed program.
Child not_started() {
  Child child;
  child.reaped = true;
  child.status = 1;
  return child;
}

// A DOS program runs in the emulator with every drive mounted and every
// current directory set, and the files its input and output are redirected
// to opened there by name. Its screen is the emulator's window, on the
// display named (see window_video_driver); without one (and unless the
// headless console is chosen, or the program's input and output are both
// files, which needs no window) it is not started at all: the user is
// told, and the caller goes on as after a failed program, as also when the
// window cannot be opened there. The emulator's own output goes to a log
// beside the drive, shown only when the emulator fails; with sound off it
// opens no sound system, whose complaints would fill that log.
Child start_dos(const FileSystem& fs, std::string_view dos_path, std::string_view tail, const ChildStreams& streams) {
  for (const auto& drive : fs.drives()) quoted_for_dosbox(drive.second.string());  // refused before anything is made
  Child child;
  const DosPath program = fs.parse(dos_path);
  child.dos_program = program.components.empty() ? std::string(dos_path) : to_upper(program.components.back());
  const bool headless = headless_console();
  const bool windowless = headless || (!streams.input_file.empty() && !streams.output_file.empty());
  std::map<std::string, std::string> added{{"SDL_AUDIODRIVER", "dummy"}};
  if (windowless) {
    added["SDL_VIDEODRIVER"] = "dummy";
  } else {
    const std::string driver = window_video_driver();
    if (driver.empty()) {
      tell_and_wait_for_a_key(no_display_message(child.dos_program, why_no_window()));
      return not_started();
    }
    added["SDL_VIDEODRIVER"] = driver;
    child.in_window = true;
  }
  child.conf_file = make_handed_file("karvo-dosbox", ".conf");
  write_emulator_settings(child.conf_file);
  std::vector<std::string> argv;
  try {
    argv = emulator_arguments(fs, child.conf_file.path, dos_path, tail, streams);
  } catch (...) {
    child.conf_file.discard();
    throw;
  }

  child.emulator_log = emulator_log_path(fs.drives().at(program.drive));
  const int log_fd = open_emulator_log(child.emulator_log);
  // The terminal belongs to no screen program meanwhile: it says where the
  // game is, and keys typed into it while the game has the emulator's
  // window are not echoed there, and are dropped when it ends.
  const bool terminal_free = !windowless && !terminal_mode::active();
  if (terminal_free && streams.input < 0 && ::isatty(0)) child.keyboard_quiet = terminal_mode::enter(0);
  try {
    child.pid = spawn(argv, environment_with(added), fs.host_working_directory(), -1, log_fd, log_fd,
                      "emulator for " + std::string(dos_path), child.conf_file);
  } catch (const RunTimeError& e) {
    if (log_fd >= 0) ::close(log_fd);
    if (child.keyboard_quiet) terminal_mode::restore();
    child.conf_file.discard();
    // Without the emulator the DOS program cannot run at all: the user is
    // told why, and the caller goes on as after a failed program.
    tell_and_wait_for_a_key(no_emulator_message(child.dos_program, error_message(e.code()) + ": " + e.detail()));
    return not_started();
  }
  if (log_fd >= 0) ::close(log_fd);
  // Said once the window has had time to open: an emulator that cannot
  // open one ends at once, and the user is told that instead.
  if (terminal_free && ::isatty(2) && still_running_after(child, kWindowOpeningMs))
    write_error_text(window_note(child.dos_program) + "\r\n");
  return child;
}

Child start(const FileSystem& fs, std::string_view dos_path, std::string_view tail, const ChildStreams& streams,
            int err) {
  fs::path host = fs.resolve_existing(dos_path);
  switch (executable_kind(host)) {
    case ExecutableKind::dos:
      return start_dos(fs, dos_path, tail, streams);
    case ExecutableKind::batch: {
      std::string comspec = shell_path(fs);
      fs::path shell = resolve_shell(fs, comspec);
      std::string shell_tail = " /C " + fs.parse(dos_path).to_string() + std::string(tail);
      if (executable_kind(shell) == ExecutableKind::dos) return start_dos(fs, comspec, shell_tail, streams);
      return start_host(fs, shell, shell_tail, streams.input, streams.output, err);
    }
    case ExecutableKind::host:
      break;
  }
  return start_host(fs, host, tail, streams.input, streams.output, err);
}

int wait_for(Child& child) {
  if (!child.reaped) {
    int ws = 0;
    while (::waitpid(child.pid, &ws, 0) < 0) {
      if (errno != EINTR) {
        ws = 0;
        break;
      }
    }
    child.status = status_of(ws);
    child.reaped = true;
  }
  return child.status;
}

// Waits for the child and takes over the DOS state it left (on DOS the
// current drive and directories are the system's, not the program's).
int finish(FileSystem& fs, Child& child) {
  int status = wait_for(child);
  if (!child.state_file.path.empty()) {
    std::error_code ec;
    if (fs::file_size(child.state_file.path, ec) > 0 && !ec) fs.read_state(child.state_file.path);
  }
  child.state_file.discard();
  child.conf_file.discard();
  if (child.keyboard_quiet) {
    ::tcflush(0, TCIFLUSH);
    terminal_mode::restore();
  }
  if (!child.emulator_log.empty()) {
    std::ifstream log(child.emulator_log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    const std::string no_window = child.in_window ? window_failure(text) : std::string();
    if (!no_window.empty()) {
      tell_and_wait_for_a_key(no_display_message(child.dos_program, why_no_window(no_window)));
    } else if (emulator_failed(status, text)) {
      tell_and_wait_for_a_key(emulator_failure_report(child.dos_program, status, text, child.emulator_log));
    }
  }
  return status;
}

}  // namespace

ExecutableKind executable_kind(const fs::path& host_file) {
  char head[4] = {0, 0, 0, 0};
  std::ifstream in(host_file, std::ios::binary);
  if (in) in.read(head, sizeof head);
  std::size_t n = in ? sizeof head : static_cast<std::size_t>(in.gcount());
  if (n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return ExecutableKind::host;
  if (n >= 2 && head[0] == '#' && head[1] == '!') return ExecutableKind::host;
  if (n >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'))) return ExecutableKind::dos;
  if (to_upper(host_file.extension().string()) == ".BAT") return ExecutableKind::batch;
  return ExecutableKind::dos;
}

std::optional<std::string> find_program(const FileSystem& fs, std::string_view name) {
  if (name.empty()) return std::nullopt;
  DosPath path;
  try {
    path = fs.parse(name);
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
  if (path.components.empty()) return std::nullopt;
  std::string last = path.components.back();
  std::vector<std::string> candidates;
  if (last.find('.') != std::string::npos) {
    candidates.push_back(last);
  } else {
    for (const char* ext : {".COM", ".EXE", ".BAT"}) candidates.push_back(last + ext);
  }
  for (const auto& candidate : candidates) {
    path.components.back() = candidate;
    std::string dos_path = path.to_string();
    if (fs.exists(dos_path) && !fs.is_directory(dos_path)) return dos_path;
  }
  return std::nullopt;
}

int run_program(FileSystem& fs, std::string_view dos_path, std::string_view tail, const ChildStreams& streams) {
  SignalsToChild signals;
  Child child = start(fs, dos_path, tail, streams, -1);
  return finish(fs, child);
}

namespace {

// A child whose standard output and error go into a pipe that the parent
// reads without blocking.
struct PipedChild {
  Child child;
  int reader = -1;
};

PipedChild start_with_output_pipe(const FileSystem& fs, const std::string& dos_path, std::string_view tail) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw RunTimeError(error_code_from_errno(errno), "pipe");
  PipedChild piped;
  try {
    ChildStreams streams;
    streams.output = pipe_fds[1];
    piped.child = start(fs, dos_path, tail, streams, pipe_fds[1]);
  } catch (...) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    throw;
  }
  ::close(pipe_fds[1]);
  piped.reader = pipe_fds[0];
  ::fcntl(piped.reader, F_SETFL, ::fcntl(piped.reader, F_GETFL) | O_NONBLOCK);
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
void show_output_until_done(Console& console, Child& child, int reader) {
  for (;;) {
    pollfd p{reader, POLLIN, 0};
    const int ready = ::poll(&p, 1, child.reaped ? 0 : 50);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {
      if (child.reaped) return;
      reap_if_ended(child);
      continue;
    }
    if (!show_waiting_output(console, reader)) return;
  }
}

}  // namespace

int run_shell_command(Console& console, FileSystem& fs, std::string_view command_line) {
  if (command_line.size() > 124) throw RunTimeError(error_code::illegal_function_call, std::string(command_line));
  const std::string comspec = shell_path(fs);
  resolve_shell(fs, comspec);
  console.refresh();  // the screen is current before the child writes to it

  SignalsToChild signals;
  PipedChild piped = start_with_output_pipe(fs, comspec, " /C " + std::string(command_line));
  try {
    show_output_until_done(console, piped.child, piped.reader);
  } catch (...) {
    ::close(piped.reader);
    finish(fs, piped.child);
    throw;
  }
  ::close(piped.reader);
  return finish(fs, piped.child);
}

namespace {

std::vector<std::string> argv_of(const HostCommand& command) {
  std::vector<std::string> argv{command.program.string()};
  argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
  return argv;
}

}  // namespace

int run_host_command(const HostCommand& command) {
  // Given input is read from a file of its own, so that its size is no
  // matter and the child's reads are those of any file.
  HandedFile input_file;
  int in = -1;
  if (command.input) {
    input_file = make_handed_file("karvo-input", "");
    const int writing = ::open(input_file.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const bool written = writing >= 0 && fd_io::write_all(writing, *command.input);
    const int e = errno;
    if (writing >= 0) ::close(writing);
    if (written) in = ::open(input_file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      const int failure = written ? errno : e;
      const std::string path = input_file.path.string();
      input_file.discard();
      throw RunTimeError(error_code_from_errno(failure), path);
    }
  }
  struct InputCloser {
    int& fd;
    HandedFile& file;
    ~InputCloser() {
      if (fd >= 0) ::close(fd);
      file.discard();
    }
  } close_input{in, input_file};
  HandedFile output_file;
  int out = -1;
  if (command.captured_output) {
    output_file = make_handed_file("karvo-output", "");
    out = ::open(output_file.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
      int e = errno;
      const std::string path = output_file.path.string();
      output_file.discard();
      throw RunTimeError(error_code_from_errno(e), path);
    }
  }
  auto forget_output = [&] {
    if (out >= 0) ::close(out);
    out = -1;
    output_file.discard();
  };
  SignalsToChild signals;
  Child child;
  try {
    child.pid = spawn(argv_of(command), environment_with(command.environment), command.working_directory, in, out,
                      out, command.program.string(), HandedFile{});
  } catch (...) {
    forget_output();
    throw;
  }
  int status = wait_for(child);
  if (command.captured_output) {
    std::ifstream in(output_file.path, std::ios::binary);
    command.captured_output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  forget_output();
  return status;
}

[[noreturn]] void replace_with_host_command(const HostCommand& command) {
  std::vector<std::string> argv = argv_of(command), env = environment_with(command.environment);
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  if (::chdir(command.working_directory.c_str()) != 0)
    throw RunTimeError(error_code::path_not_found, command.working_directory.string());
  ::execve(args[0], args.data(), envp.data());
  int code = errno == ENOEXEC ? error_code::path_file_access_error : error_code_from_errno(errno);
  throw RunTimeError(code, command.program.string());
}

fs::path running_program_file() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw RunTimeError(error_code_from_errno(ec.value()), "/proc/self/exe");
  return self;
}

}  // namespace platform
