#include "launcher/set_up_drive.h"

#include "common/menu_files.h"
#include "platform/run_time_error.h"
#include "platform/shown_name.h"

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

// karvo.cfg, read in C:\KARVO.
common::Config read_drive_config(platform::FileSystem& dos, const std::string& shown_root) {
  try {
    dos.change_directory("C:\\KARVO");
    if (!dos.exists(common::menu_file::karvo_cfg))
      throw Refusal("Karvo is not set up on " + shown_root + " (C:\\KARVO\\KARVO.CFG is missing): start karvo " +
                    shown_root + " once to set it up.");
    return common::read_config(dos);
  } catch (const platform::RunTimeError& error) {
    throw Refusal("Karvo is not set up on " + shown_root + " (C:\\KARVO\\KARVO.CFG: " +
                  platform::error_message(error.code()) + "): start karvo " + shown_root + " once to set it up.");
  }
}

// Refuses a directory karvo.cfg names as the `what` that is not on C: or
// not there.
void check_directory(const platform::FileSystem& dos, const std::string& shown_root, const std::string& what,
                     const std::string& directory) {
  if (!on_drive_c(dos, directory))
    throw Refusal("C:\\KARVO\\KARVO.CFG names \"" + directory + "\" as the " + what +
                  ", which is not a directory on C:. Run KARVOSET at the DOS prompt (karvo --shell) to answer it anew.");
  if (!dos.is_directory(directory))
    throw Refusal("the " + what + " " + dos.parse(directory).to_string() + " that C:\\KARVO\\KARVO.CFG names is not on " +
                  shown_root + ". Run KARVOSET at the DOS prompt (karvo --shell) to answer it anew.");
}

}  // namespace

SetUpDrive open_set_up_drive(const fs::path& root) {
  SetUpDrive drive{root, platform::FileSystem({{'C', root}}, 'C'), {}, {}, {}};
  platform::FileSystem& dos = drive.dos;
  const std::string shown_root = platform::shown_host_name(root);
  drive.config = read_drive_config(dos, shown_root);
  try {
    check_directory(dos, shown_root, "menu directory", drive.config.menu_directory);
    dos.change_directory(drive.config.menu_directory);
    // The menu program goes to the ZZT directory from the menu directory.
    check_directory(dos, shown_root, "ZZT directory", drive.config.zzt_directory);
    drive.zzt_directory = dos.parse(drive.config.zzt_directory).to_string();
    drive.zzt_folder = dos.resolve_existing(drive.zzt_directory);
  } catch (const platform::RunTimeError& error) {
    throw Refusal("cannot reach the directories that C:\\KARVO\\KARVO.CFG names on " + shown_root + ": " +
                  platform::error_message(error.code()) + " (" + error.detail() + ").");
  }
  return drive;
}

}  // namespace launcher
