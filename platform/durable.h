#pragma once
// Files and folder entries put on disk (fsync), for the files that replace
// others and the archives written beside them.
#include <filesystem>

#include "platform/host_result.h"

namespace platform {

// Puts a finished host file and its directory entry on disk (fsync of the
// file and of its folder), so that a power cut right afterwards cannot lose
// it.
HostResult make_durable(const std::filesystem::path& host_file);
// The same for the entries of a folder alone: a file created or renamed
// there, whose bytes are on disk already.
HostResult make_folder_durable(const std::filesystem::path& folder);

}  // namespace platform
