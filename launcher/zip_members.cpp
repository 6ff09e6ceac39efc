#include "launcher/zip_members.h"

#include "platform/cp437.h"
#include "platform/zip_reader.h"

namespace launcher {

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

}  // namespace

std::optional<std::vector<ZipMember>> read_zip_members(const std::filesystem::path& file,
                                                       const std::function<bool(const std::string&)>& wanted,
                                                       std::uintmax_t largest, std::string& why) {
  std::vector<ZipMember> taken;
  try {
    const platform::ZipReader archive = platform::ZipReader::open(file);
    for (const platform::ZipMember& member : archive.members()) {
      if (member.is_directory || !wanted(last_part(member.name))) continue;
      const std::string shown = platform::cp437_to_utf8(member.name);
      if (!is_harmless_path(member.name)) {
        why = "the member " + shown + " names a place outside the archive's folder (a drive, a root or \"..\")";
        return std::nullopt;
      }
      if (member.is_link) {
        why = "the member " + shown + " is a link, not a file";
        return std::nullopt;
      }
      if (archive.is_duplicate(member)) {
        why = "the archive holds " + shown + " more than once";
        return std::nullopt;
      }
      try {
        taken.push_back({shown, last_part(member.name), archive.read(member, largest)});
      } catch (const platform::ZipError& error) {
        why = shown + ": " + error.what();
        return std::nullopt;
      }
    }
  } catch (const platform::ZipError& error) {
    why = std::string("not a usable ZIP file: ") + error.what();
    return std::nullopt;
  }
  return taken;
}

}  // namespace launcher
