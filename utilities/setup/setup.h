#pragma once
// karvoset: asks for the four directories, writes karvo.cfg and karvo.bat
// into the menu directory and renames the delivered archives to .zip.
#include "platform/console.h"
#include "platform/file_system.h"

namespace setup {

void run_setup(platform::Console& console, platform::FileSystem& fs);

}  // namespace setup
