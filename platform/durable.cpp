#include "platform/durable.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace platform {

namespace {
// fsync of a host file or folder; one whose file system cannot sync counts
// as done.
HostResult sync_host(const std::filesystem::path& path, int flags) {
  const UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (!fd || (::fsync(fd.get()) != 0 && errno != EINVAL)) return HostResult::from_errno();
  return {};
}
}  // namespace

HostResult make_durable(const std::filesystem::path& host_file) {
  if (HostResult synced = sync_host(host_file, O_RDONLY); !synced) return synced;
  return make_folder_durable(host_file.parent_path());
}

HostResult make_folder_durable(const std::filesystem::path& folder) {
  return sync_host(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace platform
