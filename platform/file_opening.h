#pragma once
// Opening a host file for a DOS file and the code a failed write raises,
// shared by the files of files.h and byte_file.h. Internal to platform/.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/unique_fd.h"

namespace platform {

// Opens a host file, mapping a failure to the DOS code.
UniqueFd open_host(const std::filesystem::path& host, int flags, std::string_view dos_path, mode_t mode = 0666);

// The code a failed write raises: a DOS program writing a file only ever
// sees that the disk is full, that it may not write, or a device error.
int write_error_code(int host_errno);

}  // namespace platform
