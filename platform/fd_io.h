#pragma once
// Whole writes and single-byte reads on host file descriptors, retried when
// a signal interrupts them. Shared by the consoles and files; internal to
// platform/.
#include <string_view>

#include "platform/host_result.h"

namespace platform::fd_io {

// Writes every byte. A write that takes none fails with ENOSPC: a file
// with no room left says so without an errno.
HostResult write_all(int fd, std::string_view bytes);
// One byte 0-255, or -1 at the end of input or on an error. Never reads
// more than the one byte: what follows belongs to the next reader.
int read_one_byte(int fd);

}  // namespace platform::fd_io
