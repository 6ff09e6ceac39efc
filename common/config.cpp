#include "common/config.h"

#include "common/menu_files.h"
#include "common/readers.h"
#include "platform/files.h"

namespace common {

Config read_config(platform::FileSystem& fs, int items) {
  // Opened by its bare name: the current directory is where the programs
  // are started from, normally the menu directory.
  platform::TextInput in(fs, menu_file::karvo_cfg);
  Config config;
  std::string* fields[] = {&config.zzt_directory, &config.menu_directory,
                           &config.archiver_directory, &config.sort_directory};
  for (int i = 0; i < items && i < 4; ++i) *fields[i] = read_item(in);
  in.close();
  config.menu_directory_slash = config.menu_directory + "\\";
  return config;
}

}  // namespace common
