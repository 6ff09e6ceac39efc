#pragma once
// The members of a ZIP file read whole into memory, with the refusals of
// hostile archives that PKUNZIP makes: the one way the worlds and saved
// games that `karvo add` takes, and a world that `karvo show` or the menu's
// view looks at, come out of an archive.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace common {

// Why an archive or a wanted member of it cannot be used, in words for the
// player: what() is "MEMBER: reason" for a member that is damaged, else the
// reason alone.
class ZipMemberError : public std::runtime_error {
 public:
  explicit ZipMemberError(const std::string& reason, std::string member = {})
      : std::runtime_error(member.empty() ? reason : member + ": " + reason),
        member_(std::move(member)),
        reason_(reason) {}
  const std::string& member() const { return member_; }  // empty: the archive itself
  const std::string& reason() const { return reason_; }

 private:
  std::string member_;
  std::string reason_;
};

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
// last part of the member's name) `wanted` accepts, in archive order, and
// the names of the others. A ZipMemberError saying why when the bytes are
// no usable ZIP file or when a wanted member is hostile or damaged: a name
// that climbs out of its folder or names a drive or a root, a link, a name
// held twice, data that do not inflate, a wrong CRC or length, encryption,
// more than `largest` bytes.
ZipMembers read_zip_members(std::string archive, const std::function<bool(const std::string&)>& wanted,
                            std::uintmax_t largest);

// The same for the ZIP file `file` on the host, mapped rather than read
// (an archive of thousands of worlds, of which one is wanted); the names
// left out are not gathered.
std::vector<ZipMember> read_zip_members(const std::filesystem::path& file,
                                        const std::function<bool(const std::string&)>& wanted,
                                        std::uintmax_t largest);

}  // namespace common
