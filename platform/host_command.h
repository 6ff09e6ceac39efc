#pragma once
// Host programs started by a host tool (the karvo command) rather than by
// DOS, and the host file of the running program.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A host program of that kind: it gets our environment less the DOS state
// variables, plus `environment`, and starts in `working_directory`.
struct HostCommand {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;
  std::filesystem::path working_directory;
  std::string* captured_output = nullptr;  // set: standard output and error are caught into it
  std::optional<std::string> input;        // set: standard input is these bytes, then its end
};

// Runs it and waits; Ctrl-C belongs to it meanwhile. Returns its exit
// status. A program that cannot be started is a RunTimeError.
int run_host_command(const HostCommand& command);

// Puts it in this process's place, terminal and all; returns only by
// throwing a RunTimeError when it cannot be started. (Nothing is captured.)
[[noreturn]] void replace_with_host_command(const HostCommand& command);

// The host file of the running program (the folders of an installed
// program are found from it).
std::filesystem::path running_program_file();

}  // namespace platform
