// karvo: Karvo on the player's own drive, started by its name.
//
// Unlike the DOS programs, karvo is a host program: it takes host paths
// (the drive's folder, the files to add or show), keeps its settings in the
// host's configuration folder and reads dosbox's configuration, so it
// reaches the host directly where a DOS program goes through platform's
// DOS drives. It starts the drive's own programs through platform.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/refusal.h"
#include "launcher/remembered_drive.h"
#include "platform/process.h"
#include "platform/run_time_error.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  launcher::ParsedOptions parsed = launcher::parse_options(arguments);
  if (!parsed.options) {
    launcher::report(std::cerr, parsed.error + "\nTry karvo --help.");
    return 2;
  }
  const char* home = std::getenv("HOME");
  launcher::Player player{home ? home : "", {}};
  player.config_file = launcher::config_file(player.home, std::getenv("XDG_CONFIG_HOME"));
  launcher::Installation installation;
  try {
    // The installed layout: bin/karvo, its programs and kit beside it.
    std::filesystem::path bin = platform::running_program_file().parent_path();
    installation = {(bin / KARVO_PROGRAMS_FROM_BIN).lexically_normal(), (bin / KARVO_KIT_FROM_BIN).lexically_normal()};
  } catch (const platform::RunTimeError& error) {
    launcher::report(std::cerr, "cannot tell where it is installed (" + error.detail() + ")");
    return 1;
  }
  return launcher::run_launcher(*parsed.options, installation, player);
}
