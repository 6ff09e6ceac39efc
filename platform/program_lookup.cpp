/*
 * Turns a program name into a DOS path and decides by a file's first bytes how it must be run.
 * start_program resolves such a path to a host file and passes it to executable_kind; for a batch
 * file it goes on to command_shell and resolve_command_shell. Nothing is kept between calls, so a
 * changed drive or COMSPEC counts at once.
 */
#include "platform/program_lookup.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"

namespace platform {

namespace fs = std::filesystem;

ExecutableKind executable_kind(const fs::path& host_file) {
  char head[4] = {0, 0, 0, 0};
  HostFileReader in;
  const long long got = in.open(host_file) ? in.read(0, head, sizeof head) : 0;
  // A failed open or read counts as zero bytes, which leaves only the extension to decide.
  const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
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
    // Skipping directories lets GAME.EXE be found beside a directory called GAME.COM.
    if (fs.exists(dos_path) && !fs.is_directory(dos_path)) return dos_path;
  }
  return std::nullopt;
}

std::string command_shell(const FileSystem& fs) {
  const char* comspec = std::getenv("COMSPEC");
  // An empty COMSPEC counts as unset.
  if (comspec && *comspec) return comspec;
  return std::string(1, fs.current_drive()) + ":\\COMMAND.COM";
}

fs::path resolve_command_shell(const FileSystem& fs, const std::string& comspec) {
  // Before :: the compiler ignores the parameter fs and finds the namespace alias.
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

}  // namespace platform
