#include "common/zip_members.h"

#include "platform/cp437.h"
#include "platform/zip_reader.h"

namespace common {

namespace {

// A member's name may hold folders ("worlds/town.zzt"), as collections
// are often packed: only its last part names the file, which is written
// under a name of our own, never along its path. Every part must be a
// plain name, so that a name climbing out of its folder ("../"), naming a
// root or a drive, or holding DOS's separator is refused as PKUNZIP
// refuses it.
bool is_harmless_path(const std::string& name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!platform::is_plain_member_name(part)) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

std::string last_part(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Refuses a wanted member that is not a plain file within the archive's
// folder, or that the archive holds twice.
void check_member(const platform::ZipReader& archive, const platform::ZipMember& member, const std::string& shown) {
  if (!is_harmless_path(member.name))
    throw ZipMemberError("the member " + shown + " names a place outside the archive's folder (a drive, a root or \"..\")");
  if (member.is_link) throw ZipMemberError("the member " + shown + " is a link, not a file");
  if (archive.is_duplicate(member)) throw ZipMemberError("the archive holds " + shown + " more than once");
}

// The wanted members of the archive; the names of the others into
// `left_out` when it is given.
std::vector<ZipMember> members_of(const platform::ZipReader& archive,
                                  const std::function<bool(const std::string&)>& wanted, std::uintmax_t largest,
                                  std::vector<std::string>* left_out) {
  std::vector<ZipMember> taken;
  for (const platform::ZipMember& member : archive.members()) {
    if (member.is_directory) continue;
    if (!wanted(last_part(member.name))) {
      if (left_out) left_out->push_back(platform::cp437_to_utf8(member.name));
      continue;
    }
    const std::string shown = platform::cp437_to_utf8(member.name);
    check_member(archive, member, shown);
    try {
      taken.push_back({shown, last_part(member.name), archive.read(member, largest)});
    } catch (const platform::ZipError& error) {
      throw ZipMemberError(error.what(), shown);
    }
  }
  return taken;
}

}  // namespace

ZipMembers read_zip_members(std::string bytes, const std::function<bool(const std::string&)>& wanted,
                            std::uintmax_t largest) {
  ZipMembers found;
  try {
    const platform::ZipReader archive = platform::ZipReader::from_bytes(std::move(bytes));
    found.taken = members_of(archive, wanted, largest, &found.left_out);
  } catch (const platform::ZipError& error) {
    throw ZipMemberError(std::string("not a usable ZIP file: ") + error.what());
  }
  return found;
}

std::vector<ZipMember> read_zip_members(const std::filesystem::path& file,
                                        const std::function<bool(const std::string&)>& wanted,
                                        std::uintmax_t largest) {
  try {
    return members_of(platform::ZipReader::open(file), wanted, largest, nullptr);
  } catch (const platform::ZipError& error) {
    throw ZipMemberError(std::string("not a usable ZIP file: ") + error.what());
  }
}

}  // namespace common
