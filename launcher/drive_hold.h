#pragma once
// The karvo command holds a drive as the drive's own programs do (the lock
// of platform/directory_hold.h on the menu directory) before it changes
// anything there: laying Karvo onto it, updating its programs, the setup,
// `add`. The menu or the setup that it starts takes the hold over; `list`
// and `show` only read and take none.
#include <filesystem>
#include <string>

namespace launcher {

// The menu directory of the drive at `root` as its programs hold it: the
// one karvo.cfg names, else C:\KARVO (a drive not set up yet), made when
// the drive has none yet. True: held for the rest of this run. False, after
// the same lines the drive's programs show on standard error, when another
// window holds it or its lock file is not the drive's own: nothing is
// changed then, and karvo ends with the broken-off status.
bool hold_drive(const std::filesystem::path& root);

}  // namespace launcher
