#pragma once
// The configuration file karvo.cfg: four items, one a line.
#include <string>

#include "platform/file_system.h"

namespace common {

struct Config {
  std::string zzt_directory;       // item 1
  std::string menu_directory;      // item 2, as read
  std::string menu_directory_slash;  // item 2 with "\" appended
  std::string archiver_directory;  // item 3
  std::string sort_directory;      // item 4, or "NONE"
};

// Reads `items` items (4 for the menu program, 3 for the removal
// utilities) of karvo.cfg in the current directory with the item reader:
// 53 when missing, 62 when it holds fewer items.
Config read_config(platform::FileSystem& fs, int items = 4);

}  // namespace common
