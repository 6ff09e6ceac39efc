/*
 * Builds the batch files' lines and writes cont.bat, which karvo.bat runs last, so its contents
 * decide what follows when karvoexe ends.
 */
#include "common/batch_files.h"

#include "common/menu_files.h"
#include "platform/files.h"

namespace common {

BatchLines karvo_bat_lines() { return {"@echo off", "karvoexe \xff%1", "cont"}; }

BatchLines guard_cont_bat_lines() {
  return {"@echo off", "echo Karvo was not exited properly. Push Q", "echo to exit it.", ""};
}

BatchLines farewell_cont_bat_lines() { return {"cls", "@echo Thank you for using KARVO!"}; }

// Ends by running karvo again, so the menu returns after zzt; in debug, "d" reaches karvoexe as
// %1.
BatchLines launch_cont_bat_lines(std::string_view zzt_directory, std::string_view menu_directory,
                                 bool debug) {
  return {"@echo off", "cd " + std::string(zzt_directory), "zzt",
          "cd " + std::string(menu_directory), debug ? "karvo d" : "karvo"};
}

// The directory must end in its separator, as the file name is appended directly.
void write_cont_bat(platform::FileSystem& fs, std::string_view menu_directory_slash,
                    const BatchLines& lines) {
  platform::TextOutput out(fs, std::string(menu_directory_slash) + menu_file::cont_bat,
                           platform::TextOutput::Mode::replace);
  for (const auto& line : lines) out.write_line(line);
  out.close();
}

}  // namespace common
