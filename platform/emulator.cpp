#include "platform/emulator.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "platform/file_system.h"
#include "platform/headless_mode.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "platform/terminal_mode.h"
#include "platform/terminal_size.h"
#include "platform/text_console.h"
#include "platform/unique_fd.h"
#include "platform/window_display.h"

namespace platform {

namespace {

constexpr std::size_t reported_lines = 6;

// A line without terminal controls: the emulator's text-mode video driver
// draws with escape sequences that would act on the user's terminal.
std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B && i + 1 < text.size()) {
      const char kind = text[++i];
      if (kind == '[') {  // CSI: up to its final byte
        while (i + 1 < text.size() && !(text[i + 1] >= 0x40 && text[i + 1] <= 0x7E)) ++i;
        ++i;
      } else if (kind == ']') {  // OSC: up to BEL or ESC backslash
        while (i + 1 < text.size() && text[i + 1] != '\a' && text[i + 1] != 0x1B) ++i;
        ++i;
        if (i < text.size() && text[i] == 0x1B) ++i;
      }
      continue;
    }
    if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

std::string no_display_message(const std::string& program, const std::string& why_none) {
  return program +
         " is a DOS program; it runs in dosbox, which needs a graphical display, and there is none here (" +
         why_none + "). Start Karvo from a terminal on your desktop to play it.";
}

std::string window_note(const std::string& program) {
  return program + " runs in the dosbox window; Karvo goes on when it ends.";
}

std::string no_emulator_message(const std::string& program, const std::string& reason) {
  return program + " is a DOS program; it runs in dosbox, which could not be started (" + reason +
         "). Install dosbox (the Debian package \"dosbox\") to play it.";
}

std::filesystem::path emulator_log_path(const std::filesystem::path& drive_folder) {
  const std::filesystem::path folder = drive_folder.lexically_normal();
  if (!folder.has_filename() || folder == folder.root_path())
    return std::filesystem::temp_directory_path() / "karvo-dosbox.log";
  return folder / "DOSBOX.LOG";
}

bool emulator_failed(int status, const std::string& log_text) {
  return status != 0 || log_text.find("Exit to error:") != std::string::npos;
}

std::string emulator_failure_report(const std::string& program, int status, const std::string& log_text,
                                    const std::filesystem::path& log_path) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < log_text.size()) {
    std::size_t end = log_text.find('\n', start);
    if (end == std::string::npos) end = log_text.size();
    std::string line = printable(std::string_view(log_text).substr(start, end - start));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  std::string report = "dosbox could not run " + program +
                       (status != 0 ? " (it ended with exit status " + std::to_string(status) + ")." : ".");
  if (lines.empty()) return report + " It said nothing (its output goes to " + log_path.string() + ").";
  report += " Its last messages:\n";
  for (std::size_t i = lines.size() > reported_lines ? lines.size() - reported_lines : 0; i < lines.size(); ++i)
    report += "  " + lines[i] + "\n";
  report += "All it said is kept in " + log_path.string() + ".";
  return report;
}

void tell_and_wait_for_a_key(const std::string& text) {
  const auto size = terminal_size(2);
  const int width = size ? size->columns : 80;
  // Lines of the text are kept; each is broken between words.
  std::string shown;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    shown += line.rfind("  ", 0) == 0 ? line + "\r\n" : wrap_words(line, width);
    start = end + 1;
  }
  write_error_text(shown);
  if (headless_console() || !::isatty(0)) return;
  write_error_text("Press a key to go on...");
  read_text_key();
  write_error_text("\r\n");
}

// ------------------------------------------------- Running one DOS program

namespace {

namespace fs = std::filesystem;

// How long an emulator that cannot open its window takes at most to give up.
constexpr int window_opening_ms = 500;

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
void write_emulator_settings(const HandedFile& settings) {
  std::ofstream conf(settings.path(), std::ios::binary | std::ios::trunc);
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
  if (!conf) throw RunTimeError(error_code::disk_full, settings.path().string());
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
  command(fs.parse(dos_path).to_string() + std::string(tail) + redirections);
  command("exit");
  return argv;
}

// Where the emulator's own output goes: its log, else nowhere.
UniqueFd open_emulator_log(const fs::path& log) {
  UniqueFd fd(::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) fd.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  return fd;
}

// The emulator's environment: no sound system, and the video driver of
// its window (none when it needs none). Nothing when it needs a window and
// there is no display: the user has been told.
std::optional<std::map<std::string, std::string>> emulator_environment(bool windowless, EmulatorRun& run) {
  std::map<std::string, std::string> added{{"SDL_AUDIODRIVER", "dummy"}};
  if (windowless) {
    added["SDL_VIDEODRIVER"] = "dummy";
    return added;
  }
  const std::string driver = window_video_driver();
  if (driver.empty()) {
    tell_and_wait_for_a_key(no_display_message(run.dos_program, why_no_window()));
    return std::nullopt;
  }
  added["SDL_VIDEODRIVER"] = driver;
  run.in_window = true;
  return added;
}

// Starts the emulator as `how` says, its own output going to run.log.
// Without the emulator the DOS program cannot run at all: the user is told
// why, and the caller goes on as after a failed program.
ChildProcess start_emulator(ChildStart how, const ChildStreams& streams, bool windowless, EmulatorRun& run) {
  UniqueFd log = open_emulator_log(run.log);
  how.output = how.error = log.get();
  how.handed = &run.settings;
  // The terminal belongs to no screen program meanwhile: it says where the
  // game is, and keys typed into it while the game has the emulator's
  // window are not echoed there, and are dropped when it ends.
  const bool terminal_free = !windowless && !terminal_mode::active();
  if (terminal_free && streams.input < 0 && ::isatty(0)) run.keyboard_quiet = terminal_mode::enter(0);
  ChildProcess emulator;
  try {
    emulator = ChildProcess::start(how);
  } catch (const RunTimeError& e) {
    log.reset();
    if (run.keyboard_quiet) terminal_mode::restore();
    const std::string program = run.dos_program;
    run = EmulatorRun{};
    tell_and_wait_for_a_key(no_emulator_message(program, error_message(e.code()) + ": " + e.detail()));
    return ChildProcess::ended_with(1);
  }
  log.reset();  // the emulator's copy alone is left
  // Said once the window has had time to open: an emulator that cannot
  // open one ends at once, and the user is told that instead.
  if (terminal_free && ::isatty(2) && emulator.still_running_after(window_opening_ms))
    write_error_text(window_note(run.dos_program) + "\r\n");
  return emulator;
}

}  // namespace

ChildProcess start_in_emulator(const FileSystem& fs, std::string_view dos_path, std::string_view tail,
                               const ChildStreams& streams, EmulatorRun& run) {
  for (const auto& drive : fs.drives()) quoted_for_dosbox(drive.second.string());  // refused before anything is made
  const DosPath program = fs.parse(dos_path);
  run.dos_program = program.components.empty() ? std::string(dos_path) : to_upper(program.components.back());
  const bool windowless = headless_console() || (!streams.input_file.empty() && !streams.output_file.empty());
  const auto environment = emulator_environment(windowless, run);
  if (!environment) return ChildProcess::ended_with(1);
  run.settings = HandedFile::make("karvo-dosbox", ".conf");
  write_emulator_settings(run.settings);
  ChildStart how{emulator_arguments(fs, run.settings.path(), dos_path, tail, streams),
                 environment_with(*environment),
                 fs.host_working_directory(),
                 -1,
                 -1,
                 -1,
                 "emulator for " + std::string(dos_path),
                 nullptr};
  run.log = emulator_log_path(fs.drives().at(program.drive));
  return start_emulator(std::move(how), streams, windowless, run);
}

void end_emulator_run(EmulatorRun& run, int status) {
  run.settings.discard();
  if (run.keyboard_quiet) {
    ::tcflush(0, TCIFLUSH);
    terminal_mode::restore();
    run.keyboard_quiet = false;
  }
  if (run.log.empty()) return;
  std::string text;
  (void)read_host_file(run.log, text);  // no log: nothing to tell of it
  const std::string no_window = run.in_window ? window_failure(text) : std::string();
  if (!no_window.empty()) {
    tell_and_wait_for_a_key(no_display_message(run.dos_program, why_no_window(no_window)));
  } else if (emulator_failed(status, text)) {
    tell_and_wait_for_a_key(emulator_failure_report(run.dos_program, status, text, run.log));
  }
}

}  // namespace platform
