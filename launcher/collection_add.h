#pragma once
// `karvo add FILE...`: worlds (.ZZT), saved games (.SAV) and the worlds and
// saved games inside ZIP files copied into a set-up drive's ZZT directory,
// where the next start of the menu finds and indexes them. Nothing already
// there is replaced: a name that is taken gets a free one, and the player
// is told.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "launcher/set_up_drive.h"

namespace launcher {

// Adds each file in turn. A file is added whole or not at all (a ZIP file
// with all its worlds and saved games, or none of them); what is added is
// said on `out`, each file refused gets one line on `errors`. Returns 0
// when every file was added, 1 otherwise.
int add_to_collection(SetUpDrive& drive, const std::vector<std::string>& files, std::ostream& out,
                      std::ostream& errors);

// Finishes an add of the drive at `drive_root` that was killed before it
// was done (see collection_add_commit.h), saying so on `out`; a start
// calls it before the menu reads the ZZT directory.
void finish_cut_short_add(const std::filesystem::path& drive_root, std::ostream& out);

}  // namespace launcher
