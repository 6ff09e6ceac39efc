#pragma once
// The members of a ZIP file that `karvo add` takes, read whole into memory
// with the refusals of hostile archives that PKUNZIP makes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/refusal.h"

namespace launcher {

struct ZipMember {
  std::string name;       // as stored, for the player (UTF-8)
  std::string file_name;  // its last part, the name of the file itself (CP437, as stored)
  std::string bytes;
};

struct ZipMembers {
  std::vector<ZipMember> taken;
  std::vector<std::string> left_out;  // the names of the other files, as stored, for the player (UTF-8)
};

// The members of the ZIP file `archive` (its bytes) whose file name (the
// last part of the member's name) `wanted` accepts, in archive order. A
// Refusal saying why when the bytes are no usable ZIP file or when a
// wanted member is hostile or damaged: a name that climbs out of its
// folder or names a drive or a root, a link, a name held twice, data that
// do not inflate, a wrong CRC or length, encryption, more than `largest`
// bytes.
ZipMembers read_zip_members(std::string archive, const std::function<bool(const std::string&)>& wanted,
                            std::uintmax_t largest);

}  // namespace launcher
