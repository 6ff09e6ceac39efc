#include "launcher/set_up_drive.h"

#include "common/menu_files.h"
#include "platform/run_time_error.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The setup program writes its answers as typed; only C: is mapped here,
// as the drive's own programs have it when karvo starts them.
bool on_drive_c(const platform::FileSystem& dos, const std::string& directory) {
  try {
    return dos.parse(directory).drive == 'C';
  } catch (const platform::RunTimeError&) {
    return false;
  }
}

}  // namespace

std::optional<SetUpDrive> open_set_up_drive(const fs::path& root, std::string& why) {
  SetUpDrive drive{root, platform::FileSystem({{'C', root}}, 'C'), {}, {}, {}};
  platform::FileSystem& dos = drive.dos;
  const std::string shown_root = root.string();
  try {
    dos.change_directory("C:\\KARVO");
    if (!dos.exists(common::menu_file::karvo_cfg)) {
      why = "Karvo is not set up on " + shown_root + " (C:\\KARVO\\KARVO.CFG is missing): start karvo " + shown_root +
            " once to set it up.";
      return std::nullopt;
    }
    drive.config = common::read_config(dos);
  } catch (const platform::RunTimeError& error) {
    why = "Karvo is not set up on " + shown_root + " (C:\\KARVO\\KARVO.CFG: " + platform::error_message(error.code()) +
          "): start karvo " + shown_root + " once to set it up.";
    return std::nullopt;
  }
  const auto directory_of = [&](const std::string& what, const std::string& directory) -> bool {
    if (!on_drive_c(dos, directory)) {
      why = "C:\\KARVO\\KARVO.CFG names \"" + directory + "\" as the " + what +
            ", which is not a directory on C:. Run KARVOSET at the DOS prompt (karvo --shell) to answer it anew.";
      return false;
    }
    if (!dos.is_directory(directory)) {
      why = "the " + what + " " + dos.parse(directory).to_string() + " that C:\\KARVO\\KARVO.CFG names is not on " +
            shown_root + ". Run KARVOSET at the DOS prompt (karvo --shell) to answer it anew.";
      return false;
    }
    return true;
  };
  try {
    if (!directory_of("menu directory", drive.config.menu_directory)) return std::nullopt;
    dos.change_directory(drive.config.menu_directory);
    // The menu program goes to the ZZT directory from the menu directory.
    if (!directory_of("ZZT directory", drive.config.zzt_directory)) return std::nullopt;
    drive.zzt_directory = dos.parse(drive.config.zzt_directory).to_string();
    drive.zzt_folder = dos.resolve_existing(drive.zzt_directory);
  } catch (const platform::RunTimeError& error) {
    why = "cannot reach the directories that C:\\KARVO\\KARVO.CFG names on " + shown_root + ": " +
          platform::error_message(error.code()) + " (" + error.detail() + ").";
    return std::nullopt;
  }
  return drive;
}

}  // namespace launcher
