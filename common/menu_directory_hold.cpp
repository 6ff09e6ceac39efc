#include "common/menu_directory_hold.h"

#include "common/show.h"
#include "platform/directory_hold.h"
#include "platform/files.h"
#include "platform/program.h"

namespace common {

void hold_menu_directory(platform::Console& console, const platform::FileSystem& fs,
                         std::string_view menu_directory) {
  if (platform::hold_directory(fs, menu_directory)) {
    platform::sweep_stale_replacements(fs, menu_directory);
    return;
  }
  show(console.screen(), "This drive is in use by another Karvo program in another window.");
  show(console.screen(), "Nothing was changed. Finish there first, then start this one again.");
  platform::exit_program(platform::broken_off_status);
}

}  // namespace common
