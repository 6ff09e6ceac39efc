#pragma once
// What an archive of the current directory holds under one member name,
// read (never changed) through the platform's ZIP reader: the removers
// decide from it whether the archiver's unpack and delete can lose a
// member, before they run either.
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace remover {

struct ArchivedMembers {
  // The stored names of the members the archiver would take for `member`:
  // equal to it without regard to case.
  std::vector<std::string> names;
  // Why the archive could not be read; empty when it could.
  std::string why_unreadable;
};
ArchivedMembers members_named(platform::FileSystem& fs, std::string_view archive, std::string_view member);

// Whether the file `file` holds exactly the bytes of the member stored as
// `stored_name`; false on any doubt (a member that fails its check, a file
// that cannot be read).
bool file_holds_member(platform::FileSystem& fs, std::string_view archive, std::string_view stored_name,
                       std::string_view file);

}  // namespace remover
