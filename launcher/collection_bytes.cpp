/*
 * Tells whether given bytes are in the collection already, and under which name. The constructor
 * reads the repair log, then enters the members of the two archives; add_folder and add_bytes put
 * in further entries. Each entry is keyed by its size and carries no content unless add_bytes gave
 * it some, so holder_of reads a member or a file only when its size matches.
 */
#include "launcher/collection_bytes.h"

#include "common/menu_files.h"
#include "common/readers.h"
#include "common/saves_index.h"
#include "platform/dos_names.h"
#include "platform/files.h"
#include "platform/host_file.h"
#include "platform/plain_file.h"
#include "platform/run_time_error.h"
#include "zzt/world_format.h"

namespace launcher::adding {

namespace fs = std::filesystem;

namespace {

using world_format::name_length_offset;

// Whether two worlds or saved games have the same bytes outside the header
// name.
bool same_apart_from_name(std::string_view a, std::string_view b) {
  constexpr std::size_t name_end = name_length_offset + 1 + world_format::name_field_size;
  // The length check also protects the substr calls below, which throw when they start past the
  // end.
  if (a.size() != b.size() || a.size() < name_end) return false;
  return a.substr(0, name_length_offset) == b.substr(0, name_length_offset) && a.substr(name_end) == b.substr(name_end);
}

// The header names the menu's indexing repaired, by the name each world
// got (the repair log modnames: pairs of lines, the stored name and the
// new one), in capitals.
std::map<std::string, std::set<std::string>> repaired_names(SetUpDrive& drive) {
  // Keyed by the new name, since lookups start from the name a world has now. The value is a set
  // because the log may give one new name for several stored ones.
  std::map<std::string, std::set<std::string>> repaired;
  try {
    if (!drive.dos.exists(drive.config.menu_directory_slash + common::menu_file::modnames)) return repaired;
    platform::TextInput in(drive.dos, drive.config.menu_directory_slash + common::menu_file::modnames);
    while (!in.at_end()) {
      const std::string stored = common::read_line(in);
      // A stored name without its second line is dropped. If reading fails, the pairs read so far
      // are still returned.
      if (in.at_end()) break;
      repaired[platform::to_upper(common::read_line(in))].insert(platform::to_upper(stored));
    }
  } catch (const platform::RunTimeError&) {
  }
  return repaired;
}

}  // namespace

template <typename NameOf>
void CollectionBytes::add_archive(SetUpDrive& drive, const char* archive_name, NameOf name_of) {
  // name_of turns a member's stem, already in capitals, into the name shown to the player. A
  // missing archive adds no entries.
  const std::string dos_path = drive.config.menu_directory_slash + archive_name + ".zip";
  try {
    if (!drive.dos.exists(dos_path)) return;
    const fs::path host = drive.dos.resolve_existing(dos_path);
    if (!platform::host_file_status(host).is_file()) return;
    auto archive = std::make_shared<platform::ZipReader>(platform::ZipReader::open(host));
    for (const platform::ZipMember& member : archive->members()) {
      if (member.is_directory || member.is_link) continue;
      const std::string stored = platform::to_upper(member.name);
      // The entries share one reader through the shared_ptr, which keeps it alive as long as an
      // entry needs it. No member is unpacked here.
      entries_.emplace(member.size, Entry{name_of(stem_of(stored)), {}, archive, member, {}, {}});
    }
  } catch (const platform::RunTimeError&) {
  } catch (const platform::ZipError&) {
    // An archive that cannot be read is the menu's to report; nothing in it is compared.
  }
}

CollectionBytes::CollectionBytes(SetUpDrive& drive) : repaired_(repaired_names(drive)) {
  add_archive(drive, common::menu_file::world_archive, [](const std::string& stem) { return stem; });
  // This has to run between the two add_archive calls: entries_ holds just the members of the
  // world archive now, so no saved game is given a world's old names.
  for (auto& [size, entry] : entries_) {
    const auto found = repaired_.find(entry.name);
    if (found != repaired_.end()) entry.old_names = found->second;
  }
  std::map<std::string, std::string> savegame_of;  // id -> savegame name
  try {
    platform::TextInput in(drive.dos, common::menu_file::saves);
    while (!in.at_end()) {
      const common::SavesRecord record = common::read_saves_record(in);
      savegame_of[platform::to_upper(record.id)] = platform::to_upper(record.savegame);
    }
  } catch (const platform::RunTimeError&) {
  }
  // With a record that pairs SG0000 with SAVED, the member SG0000 is shown as "SAVED (SG0000)";
  // without a record it is shown as its id.
  add_archive(drive, common::menu_file::saves_archive, [savegame_of](const std::string& id) {
    const auto found = savegame_of.find(id);
    return found == savegame_of.end() ? id : found->second + " (" + id + ")";
  });
}

void CollectionBytes::add_folder(const fs::path& folder, const TakenNames& names) {
  for (const auto& [dos, host] : names.host_by_dos) {
    if (!kind_of(dos)) continue;
    const platform::HostFileStatus status = platform::host_file_status(folder / host);
    if (!status.is_file()) continue;
    // A world the menu indexed and the world remover took out, added
    // back, waits here with the header its repair gave it.
    const auto repaired = repaired_.find(platform::to_upper(stem_of(dos)));
    // The size is taken now, but the file is read later, in holds.
    entries_.emplace(status.size, Entry{stem_of(dos), folder / host, nullptr, {}, {},
                                        repaired == repaired_.end() ? std::set<std::string>{} : repaired->second});
  }
}

void CollectionBytes::add_bytes(const std::string& bytes, const std::string& name) {
  // With neither archive nor file set, holds falls through to comparing these bytes directly.
  entries_.emplace(bytes.size(), Entry{name, {}, nullptr, {}, bytes, {}});
}

std::optional<std::string> CollectionBytes::holder_of(const std::string& bytes) const {
  // Entries of equal size keep the order they were added in, so if several hold the bytes, the one
  // added first gives the name.
  const auto [from, to] = entries_.equal_range(bytes.size());
  for (auto it = from; it != to; ++it) {
    if (it->second.holds(bytes)) return it->second.name;
  }
  return std::nullopt;
}

bool CollectionBytes::Entry::holds(const std::string& wanted) const {
  try {
    if (archive) {
      // Equal bytes settle it at once. Otherwise the header name of the wanted bytes must be among
      // old_names, so two worlds that differ just in their names are not taken for one. With no
      // old names, only an exact match counts.
      const std::string packed = archive->read(member, largest_world);
      return packed == wanted || (same_apart_from_name(packed, wanted) &&
                                  old_names.count(platform::to_upper(header_name(wanted))));
    }
    if (!file.empty()) {
      const platform::PlainFileRead read = platform::read_plain_file(file, largest_world);
      // A file that could not be read counts as not holding the bytes.
      return read && (read.bytes == wanted || (same_apart_from_name(read.bytes, wanted) &&
                                               old_names.count(platform::to_upper(header_name(wanted)))));
    }
  } catch (const platform::ZipError&) {
    return false;  // a damaged member holds nothing that can be compared
  }
  return bytes == wanted;
}

}  // namespace launcher::adding
