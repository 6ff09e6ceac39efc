#pragma once
// A world of the collection, read where the menu keeps it: the member of
// world.zip in the menu directory, read into memory, or, for a world not
// packed yet, its file in the ZZT directory. Nothing is written and no work
// file is made: `karvo show` and the menu's view both look at a world so.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/config.h"
#include "platform/file_system.h"

namespace common {

struct StoredWorld {
  std::string bytes;
  // Where it was read, for messages: "TOWN.ZZT in /home/p/dos/KARVO/WORLD.ZIP",
  // or the host path of the file in the ZZT directory.
  std::string source;
};

// Why a stored world cannot be read: what() is "SOURCE: reason".
class StoredWorldError : public std::runtime_error {
 public:
  StoredWorldError(const std::string& source, const std::string& reason)
      : std::runtime_error(source + ": " + reason), reason_(reason) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// The world `file_name` (NAME.ZZT, any case) of the collection on `fs`,
// whose directories `config` names; nothing when neither world.zip nor the
// ZZT directory holds it. Throws StoredWorldError for a damaged archive or
// member, a world file that cannot be read, or one larger than any world.
std::optional<StoredWorld> read_stored_world(platform::FileSystem& fs, const Config& config,
                                             std::string_view file_name);

}  // namespace common
