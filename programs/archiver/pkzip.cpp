#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "platform/zip_reader.h"
#include "platform/zip_writer.h"
#include "programs/archiver/archiver.h"
#include "programs/archiver/archiver_files.h"
#include "programs/archiver/dos_pattern.h"
#include "programs/archiver/pack_ahead.h"

namespace archiver {
namespace {

void say(Console& console, const std::string& line) { console.write(line + "\r\n"); }

// "PKZIP: (E) Cannot add X: why. Nothing was changed.": an error that ends
// the run before the archive on disk is touched.
void say_nothing_changed(Console& console, const std::string& problem) {
  say(console, "PKZIP: (E) " + problem + ". Nothing was changed.");
}

void not_matched(Console& console, const std::string& name) {
  say(console, "PKZIP: (W14) Warning!  name not matched: " + to_upper(name));
}

bool excluded(const std::vector<std::string>& patterns, const std::string& name) {
  for (const auto& pattern : patterns)
    if (matches_wildcard(name, last_component(pattern), WildcardForm::glob_per_field)) return true;
  return false;
}

// "Deflating (62%)": the share saved, rounded down, as PKZIP shows it.
std::string method_text(bool stored, std::uint64_t size, std::uint64_t packed_size) {
  unsigned percent = 0;
  if (size > 0 && packed_size < size) percent = static_cast<unsigned>((size - packed_size) * 100 / size);
  char text[40];
  std::snprintf(text, sizeof text, "%s (%2u%%)", stored ? "Storing" : "Deflating", percent);
  return text;
}

// "Nothing to do!", and for an archive that was to be made, that it was not.
int nothing_to_add(Console& console, bool archive_exists, int status) {
  say(console, "PKZIP: (W) Nothing to do!" + std::string(archive_exists ? "" : " No ZIP file was created."));
  return status;
}

// The archive as it is on disk, read and checked; nothing, after saying
// why, when it is not usable.
std::optional<platform::ZipReader> open_archive(const std::filesystem::path& archive_host, Console& console,
                                                const std::string& shown_archive) {
  try {
    return platform::ZipReader::open(archive_host);
  } catch (const platform::ZipError& e) {
    say_nothing_changed(console, shown_archive + " is not a usable ZIP file: " + e.what());
    return std::nullopt;
  }
}

// A file to pack, from the listing to the report.
struct Added {
  FoundFile file;
  platform::PackedMember packed;
};

// The files a run packs, and whether every listed name found one.
struct Selection {
  std::vector<Added> files;
  bool all_matched = true;
};

// Each listed name's files, in the order listed, each stored name once,
// leaving out what -x names and the archive itself.
Selection files_to_add(const ZipCommand& command, platform::FileSystem& fs, Console& console,
                       const std::filesystem::path& archive_host, bool archive_exists) {
  const std::vector<std::string> exclusions = expand_names(command.exclusions, fs);
  const auto archive = archive_exists ? platform::host_file_status(archive_host) : platform::HostFileStatus{};
  Selection selection;
  std::set<std::string> taken;  // stored names, so a file listed twice goes in once
  for (const auto& name : expand_names(command.files, fs)) {
    // A listed name that -x leaves out is not looked for: the menu's
    // clean-up lists the world and its saved games for both archives, and
    // the files that the first run moved away are no cause for a warning
    // in the second.
    if (!has_wildcards(name) && excluded(exclusions, to_upper(last_component(name)))) continue;
    auto found = find_files(name, fs);
    if (found.empty()) {
      not_matched(console, name);
      selection.all_matched = false;
      continue;
    }
    for (auto& file : found) {
      if (file.status.is_same_entry(archive)) continue;
      if (excluded(exclusions, file.stored_name) || !taken.insert(file.stored_name).second) continue;
      selection.files.push_back({std::move(file), {}});
    }
  }
  return selection;
}

// Reads and packs every file. One that cannot be read is left where it is
// with a warning; every other one is packed (and, with -m, moved) all the
// same. False when one was left out.
bool pack_files(std::vector<Added>& files, int level, Console& console) {
  std::vector<FoundFile> found;
  for (const auto& item : files) found.push_back(item.file);
  // The usual level is libdeflate's 9: it packs worlds as small as zlib's
  // strongest in less time; 10 to 12 take far longer on boards that repeat.
  std::vector<PackedFile> packed = pack_ahead(found, level < 0 ? 0 : level == 0 ? 9 : level);
  std::vector<Added> readable;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!packed[i].member) {
      say(console, "PKZIP: (W18) Warning! Cannot read " + files[i].file.stored_name + " (" +
                       packed[i].why_unreadable + "); it was not added.");
      continue;
    }
    files[i].packed = std::move(*packed[i].member);
    readable.push_back(std::move(files[i]));
  }
  const bool all_read = readable.size() == files.size();
  files = std::move(readable);
  return all_read;
}

// The place of each member's first of a name in capitals form.
std::unordered_map<std::string, std::size_t> members_by_name(const platform::ZipReader& archive) {
  std::unordered_map<std::string, std::size_t> at;
  for (const auto& member : archive.members()) at.emplace(to_upper(member.name), member.index);
  return at;
}

// Writes the archive with the files in it: added in place after the old
// members when it holds none of their names; else written whole, each
// file over the first member of its name (taking the new name's case) and
// the others after the old members.
platform::HostResult write_archive(const std::filesystem::path& archive_host, const platform::ZipReader* old,
                                   std::vector<Added>& files) {
  std::vector<platform::ArchiveEntry> entries;
  std::unordered_map<std::size_t, std::size_t> replacing;  // old member -> file
  if (old) {
    const auto at = members_by_name(*old);
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto found = at.find(files[i].file.stored_name);  // stored names are in capitals already
      if (found != at.end()) replacing.emplace(found->second, i);
    }
    if (replacing.empty()) {
      std::vector<platform::PackedMember> added;
      for (auto& item : files) added.push_back(std::move(item.packed));
      const auto result = platform::append_in_place(archive_host, *old, added);
      for (std::size_t i = 0; i < files.size(); ++i) files[i].packed = std::move(added[i]);
      return result;
    }
    for (std::size_t m = 0; m < old->member_count(); ++m) {
      const auto replaced = replacing.find(m);
      if (replaced == replacing.end()) entries.push_back({m, {}});
      else entries.push_back({std::nullopt, files[replaced->second].packed});
    }
  }
  std::set<std::size_t> placed;
  for (const auto& [m, i] : replacing) placed.insert(i);
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!placed.count(i)) entries.push_back({std::nullopt, files[i].packed});
  return platform::write_whole_archive(archive_host, old, entries);
}

// "  Adding: NAME    Deflating (62%), done." for each file, in one write
// (output is unbuffered).
void report_added(Console& console, const std::vector<Added>& files) {
  std::string report;
  for (const auto& item : files) {
    const auto& m = item.packed;
    report += "  Adding: " + item.file.stored_name + "    " + method_text(m.method == 0, m.size, m.data.size()) +
              ", done.\r\n";
  }
  console.write(report);
}

// -m: the files, stored in the archive on disk by now, are deleted. False
// when one stays.
bool remove_moved(const std::vector<Added>& files, Console& console, const std::string& shown_archive) {
  bool all_removed = true;
  for (const auto& item : files) {
    if (const auto error = platform::remove_host_file(item.file.host)) {
      say(console, "PKZIP: (W) Could not delete " + item.file.stored_name + " (" + error.message() +
                       "); it is stored in " + shown_archive + " and still on disk.");
      all_removed = false;
    }
  }
  return all_removed;
}

int add_files(const ZipCommand& command, platform::FileSystem& fs, Console& console,
              const std::string& shown_archive, const std::filesystem::path& archive_host, bool archive_exists) {
  Selection selection = files_to_add(command, fs, console, archive_host, archive_exists);
  std::vector<Added>& files = selection.files;
  if (files.empty()) return nothing_to_add(console, archive_exists, exit_status::nothing_to_do);

  std::optional<platform::ZipReader> old;
  if (archive_exists) {
    old = open_archive(archive_host, console, shown_archive);
    if (!old) return exit_status::damaged_archive;
  }
  say(console, (archive_exists ? "Updating ZIP: " : "Creating ZIP: ") + shown_archive);
  if (!pack_files(files, command.level, console)) selection.all_matched = false;
  if (files.empty()) return nothing_to_add(console, archive_exists, exit_status::warning);
  if (const auto written = write_archive(archive_host, old ? &*old : nullptr, files); !written) {
    say(console, "PKZIP: (E) Could not write " + shown_archive + ": " + written.error().message() +
                     ". The archive and the files were left as they were.");
    return exit_status::write_failed;
  }

  // The archive is complete on disk (written, flushed, in its place): now
  // report, and only now move.
  report_added(console, files);
  if (command.move && !remove_moved(files, console, shown_archive)) return exit_status::file_error;
  return selection.all_matched ? exit_status::ok : exit_status::warning;
}

// What deleting left: how many members went, and whether every name
// matched one.
struct Deletion {
  std::size_t deleted = 0;
  bool all_matched = true;
};

// The members each name takes (but not those -x names), saying each one
// and warning of a name that takes none.
std::set<std::size_t> members_to_delete(const platform::ZipReader& archive, const std::vector<std::string>& names,
                                        const std::vector<std::string>& exclusions, Console& console,
                                        bool& all_matched) {
  std::set<std::size_t> deleted;
  for (const auto& name : names) {
    const std::string pattern = last_component(name);
    const bool wildcards = has_wildcards(pattern);
    bool matched = false;
    for (const auto& member : archive.members()) {
      bool hit = wildcards ? matches_wildcard(member.name, pattern, WildcardForm::glob_per_field)
                           : same_name(pattern, member.name);
      if (!hit || excluded(exclusions, member.name)) continue;
      matched = true;
      if (deleted.insert(member.index).second) say(console, "  Deleting: " + member.name);
    }
    if (!matched) {
      not_matched(console, name);
      all_matched = false;
    }
  }
  return deleted;
}

int delete_members(const ZipCommand& command, platform::FileSystem& fs, Console& console,
                   const std::string& shown_archive, const std::filesystem::path& archive_host) {
  const std::vector<std::string> exclusions = expand_names(command.exclusions, fs);
  const std::vector<std::string> names = expand_names(command.files, fs);
  const auto archive = open_archive(archive_host, console, shown_archive);
  if (!archive) return exit_status::damaged_archive;
  if (names.empty()) {
    say(console, "PKZIP: (W) Nothing to do! No member names given to delete.");
    return exit_status::nothing_to_do;
  }
  say(console, "Updating ZIP: " + shown_archive);
  bool all_matched = true;
  const auto deleted = members_to_delete(*archive, names, exclusions, console, all_matched);
  if (deleted.empty()) {
    say(console, "PKZIP: (W) Nothing to do!");
    return exit_status::nothing_to_do;
  }
  // The rest, written whole (none left: a valid empty archive).
  std::vector<platform::ArchiveEntry> kept;
  for (std::size_t m = 0; m < archive->member_count(); ++m)
    if (!deleted.count(m)) kept.push_back({m, {}});
  if (const auto written = platform::write_whole_archive(archive_host, &*archive, kept); !written) {
    say(console, "PKZIP: (E) Could not write " + shown_archive + ": " + written.error().message() +
                     ". The archive was left as it was.");
    return exit_status::write_failed;
  }
  return all_matched ? exit_status::ok : exit_status::warning;
}

}  // namespace

int run_pkzip(const ZipCommand& command, platform::FileSystem& fs, Console& console) {
  const std::string shown_archive = to_upper(command.archive);
  try {
    bool exists = fs.exists(command.archive);
    if (exists && fs.is_directory(command.archive)) {
      say(console, "PKZIP: (E) " + shown_archive + " is a directory, not a ZIP file.");
      return exit_status::file_error;
    }
    if (command.delete_members) {
      if (!exists) {
        say_nothing_changed(console, "ZIP file not found: " + shown_archive);
        return exit_status::archive_missing;
      }
      return delete_members(command, fs, console, shown_archive, fs.resolve_existing(command.archive));
    }
    const auto host = exists ? fs.resolve_existing(command.archive) : fs.resolve_for_create(command.archive);
    return add_files(command, fs, console, shown_archive, host, exists);
  } catch (const ListFileError& e) {
    say_nothing_changed(console, e.what());
    return exit_status::list_file_error;
  } catch (const platform::RunTimeError& e) {
    say_nothing_changed(console, platform::error_message(e.code()) + ": " + shown_archive);
    return exit_status::file_error;
  } catch (const std::exception& e) {
    // The one place where what went wrong deep inside the run (out of
    // memory, say) becomes the program's own report.
    say_nothing_changed(console, e.what());
    return exit_status::file_error;
  }
}

int pkzip_main(std::string_view command_tail, platform::FileSystem& fs, Console& console) {
  try {
    return run_pkzip(parse_zip_command(command_tail), fs, console);
  } catch (const platform::UsageError& e) {
    say(console, std::string("PKZIP: (E) ") + e.what());
    return exit_status::bad_options;
  }
}

}  // namespace archiver
