#pragma once
// What `karvo` does: chooses the drive (named, remembered, or offered from
// the player's dosbox configuration), lays Karvo onto it and has the player
// set it up the first time, and starts the menu or the DOS prompt there.
#include <filesystem>

#include "launcher/launcher_options.h"

namespace launcher {

// Where the installed Karvo keeps what it lays onto a drive.
struct Installation {
  std::filesystem::path programs;  // make-drive and the programs it places
  std::filesystem::path kit;       // the installation's files of a fresh drive
};

// The player's side of the host.
struct Player {
  std::filesystem::path home;
  std::filesystem::path config_file;  // where the drive is remembered
};

// Runs the command; returns the exit status (0 done, 1 refused or failed,
// with a message on standard error). Starting the menu or the prompt puts
// the command shell in this process's place, so it returns only on failure.
int run_launcher(const LauncherOptions& options, const Installation& installation, const Player& player);

}  // namespace launcher
