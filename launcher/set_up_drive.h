#pragma once
// A drive Karvo is set up on, seen the way its own programs see it: C:
// mapped onto the drive's folder, karvo.cfg read in C:\KARVO (where
// karvo.bat starts the menu), the menu directory it names made current.
// The commands that read or add to the collection start from here.
#include <filesystem>
#include <string>

#include "common/config.h"
#include "launcher/refusal.h"
#include "platform/file_system.h"

namespace launcher {

struct SetUpDrive {
  std::filesystem::path root;   // the host folder of C:
  platform::FileSystem dos;     // C: on root, the menu directory current
  common::Config config;
  std::string zzt_directory;    // the ZZT directory as a DOS path ("C:\ZZT")
  std::filesystem::path zzt_folder;  // and its host folder
};

// The drive at `root`; a Refusal saying what is wrong and what to do for a
// drive not set up, or a karvo.cfg naming a directory that is not there or
// not on C:.
SetUpDrive open_set_up_drive(const std::filesystem::path& root);

}  // namespace launcher
