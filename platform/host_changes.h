#pragma once
// A count of the moments at which the host's folders may have changed
// under this process: a child program started or ended, the file system
// renamed an entry, or the program waited for a key (the user may have
// changed them by hand meanwhile). What the process remembers of the host's folders (see
// FolderCache) holds only while the count stays. Internal to platform/.
#include <cstdint>

namespace platform {

std::uint64_t host_changes();
void note_host_change();

}  // namespace platform
