#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "programs/archiver/archiver.h"
#include "programs/archiver/archiver_files.h"
#include "programs/archiver/deflate_ahead.h"
#include "programs/archiver/dos_pattern.h"
#include "programs/archiver/zip_archive.h"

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

// Why a file that libzip would read while writing the archive cannot be
// read, found out before: one unreadable file would otherwise fail the
// whole archive. Nothing when its first bytes can be read.
std::optional<std::string> unreadable(const std::filesystem::path& host) {
  platform::HostFileReader in;
  char first;
  if (in.open(host) && in.read(0, &first, 1) >= 0) return std::nullopt;
  return std::generic_category().message(in.error());
}

// "Deflating (62%)": the share saved, rounded down, as PKZIP shows it.
std::string method_text(bool stored, std::uint64_t size, std::uint64_t packed_size) {
  unsigned percent = 0;
  if (size > 0 && packed_size < size) percent = static_cast<unsigned>((size - packed_size) * 100 / size);
  char text[40];
  std::snprintf(text, sizeof text, "%s (%2u%%)", stored ? "Storing" : "Deflating", percent);
  return text;
}

// The same from the member as written, for a file that libzip packed itself.
std::string method_text(zip* archive, const std::string& stored_name) {
  zip_stat_t st;
  zip_stat_init(&st);
  zip_int64_t index = zip_name_locate(archive, stored_name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0) return "Stored";
  if (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) return method_text(st.comp_method == ZIP_CM_STORE, 0, 0);
  return method_text(st.comp_method == ZIP_CM_STORE, st.size, st.comp_size);
}

// "Nothing to do!", and for an archive that was to be made, that it was not.
int nothing_to_add(Console& console, bool archive_exists, int status) {
  say(console, "PKZIP: (W) Nothing to do!" + std::string(archive_exists ? "" : " No ZIP file was created."));
  return status;
}

// Opens the archive with libzip's `flags`; false after saying why it is
// not usable.
bool open_archive(ZipArchive& archive, const std::filesystem::path& archive_host, int flags, Console& console,
                  const std::string& shown_archive) {
  std::string error;
  if (archive.open(archive_host, flags, error)) return true;
  say_nothing_changed(console, shown_archive + " is not a usable ZIP file: " + error);
  return false;
}

// A file to pack, from the listing to the report.
struct Added {
  FoundFile file;
  DeflatedFile deflated;  // ready when deflated ahead
  std::string method;     // the report's "Deflating (62%)", once known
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
      selection.files.push_back({std::move(file), {}, {}});
    }
  }
  return selection;
}

void deflate_files_ahead(std::vector<Added>& files, int level) {
  std::vector<FoundFile> found;
  for (const auto& item : files) found.push_back(item.file);
  std::vector<DeflatedFile> deflated = deflate_ahead(found, level);
  for (std::size_t i = 0; i < files.size(); ++i) files[i].deflated = std::move(deflated[i]);
}

// A file that cannot be read is left where it is with a warning; every
// other one is packed (and, with -m, moved) all the same. False when one
// was left out.
bool leave_out_unreadable(std::vector<Added>& files, Console& console) {
  std::vector<Added> readable;
  for (auto& item : files) {
    if (!item.deflated.ready) {
      if (auto why = unreadable(item.file.host)) {
        say(console, "PKZIP: (W18) Warning! Cannot read " + item.file.stored_name + " (" + *why +
                         "); it was not added.");
        continue;
      }
    }
    readable.push_back(std::move(item));
  }
  const bool all_read = readable.size() == files.size();
  files = std::move(readable);
  return all_read;
}

// The report's method where it is known before the archive is written:
// stored files, and files deflated ahead. Empty for one libzip packs.
std::string method_known_ahead(const Added& item, int level) {
  if (level < 0) return method_text(true, 0, 0);
  if (item.deflated.ready) return method_text(false, item.deflated.size, item.deflated.data.size());
  return {};
}

// Puts `source` in the archive as `name`, over the member at `existing`
// when there is one (taking the new name's case). The member's index, or
// -1 (the archive's error says why).
zip_int64_t put_member(zip* archive, const std::string& name, OwnedSource source, zip_int64_t existing) {
  if (existing < 0) {
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source.get(), ZIP_FL_ENC_CP437);
    if (index >= 0) source.release();
    return index;
  }
  const auto at = static_cast<zip_uint64_t>(existing);
  if (zip_file_replace(archive, at, source.get(), 0) != 0) return -1;
  source.release();
  return zip_file_rename(archive, at, name.c_str(), ZIP_FL_ENC_CP437) == 0 ? existing : -1;
}

bool set_method_and_time(zip* archive, zip_int64_t index, int level, std::time_t mtime) {
  const auto at = static_cast<zip_uint64_t>(index);
  const zip_int32_t method = level < 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  const zip_uint32_t zlib_level = level < 0 ? 0 : static_cast<zip_uint32_t>(level);
  return zip_set_file_compression(archive, at, method, zlib_level) == 0 &&
         zip_file_set_mtime(archive, at, mtime, 0) == 0;
}

// Hands every file to libzip, which packs them when the archive is closed.
// False, after saying why, when one cannot go in.
bool put_members(ZipArchive& archive, std::vector<Added>& files, int level, Console& console) {
  std::unordered_map<std::string, zip_int64_t> member_at;  // capitals form -> index, the first of a name
  for (const auto& member : archive.members())
    member_at.emplace(to_upper(member.name), static_cast<zip_int64_t>(member.index));
  for (auto& item : files) {
    const auto& name = item.file.stored_name;
    const auto mtime = static_cast<std::time_t>(item.file.status.modified);
    item.method = method_known_ahead(item, level);
    OwnedSource source(item.deflated.ready ? deflated_source(archive.get(), std::move(item.deflated), mtime)
                                           : zip_source_file(archive.get(), item.file.host.c_str(), 0, 0));
    if (!source) {
      say_nothing_changed(console, "Cannot read " + name + ": " + archive.last_error());
      return false;
    }
    const auto found = member_at.find(name);  // stored names are in capitals already
    const zip_int64_t index = put_member(archive.get(), name, std::move(source),
                                         found == member_at.end() ? -1 : found->second);
    if (index < 0 || !set_method_and_time(archive.get(), index, level, mtime)) {
      say_nothing_changed(console, "Cannot add " + name + ": " + archive.last_error());
      return false;
    }
  }
  return true;
}

// "  Adding: NAME    Deflating (62%), done." for each file, in one write
// (output is unbuffered). The method of a file that libzip packed itself
// is read from the archive as written.
void report_added(Console& console, std::vector<Added>& files, const std::filesystem::path& archive_host) {
  ZipArchive written;  // opened only for a file that libzip packed itself
  bool tried = false, reopened = false;
  std::string error, report;
  for (auto& item : files) {
    if (item.method.empty()) {
      if (!tried) reopened = written.open(archive_host, ZIP_RDONLY, error);
      tried = true;
      item.method = reopened ? method_text(written.get(), item.file.stored_name) : "Deflating";
    }
    report += "  Adding: " + item.file.stored_name + "    " + item.method + ", done.\r\n";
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

  ZipArchive archive;
  if (!open_archive(archive, archive_host, archive_exists ? ZIP_CHECKCONS : (ZIP_CREATE | ZIP_EXCL), console,
                    shown_archive))
    return exit_status::damaged_archive;
  say(console, (archive_exists ? "Updating ZIP: " : "Creating ZIP: ") + shown_archive);
  if (command.level >= 0) deflate_files_ahead(files, command.level);
  if (!leave_out_unreadable(files, console)) selection.all_matched = false;
  if (files.empty()) return nothing_to_add(console, archive_exists, exit_status::warning);
  if (!put_members(archive, files, command.level, console)) return exit_status::file_error;
  std::string error;
  if (!archive.close(error)) {
    say(console, "PKZIP: (E) Could not write " + shown_archive + ": " + error +
                     ". The archive and the files were left as they were.");
    return exit_status::write_failed;
  }

  // The archive is complete on disk (written, flushed, in its place): now
  // report, and only now move.
  report_added(console, files, archive_host);
  if (command.move && !remove_moved(files, console, shown_archive)) return exit_status::file_error;
  return selection.all_matched ? exit_status::ok : exit_status::warning;
}

// What deleting left: how many members went, and whether every name
// matched one.
struct Deletion {
  std::size_t deleted = 0;
  bool all_matched = true;
};

// Deletes the members each name takes (but not those -x names), saying each
// one and warning of a name that takes none. Nothing, after saying why,
// when libzip refuses a delete.
std::optional<Deletion> delete_matching(ZipArchive& archive, const std::vector<ZipArchive::Member>& members,
                                        const std::vector<std::string>& names,
                                        const std::vector<std::string>& exclusions, Console& console) {
  std::set<unsigned long long> deleted;
  Deletion deletion;
  for (const auto& name : names) {
    const std::string pattern = last_component(name);
    const bool wildcards = has_wildcards(pattern);
    bool matched = false;
    for (const auto& member : members) {
      bool hit = wildcards ? matches_wildcard(member.name, pattern, WildcardForm::glob_per_field)
                           : same_name(pattern, member.name);
      if (!hit || excluded(exclusions, member.name)) continue;
      matched = true;
      if (!deleted.insert(member.index).second) continue;
      if (zip_delete(archive.get(), member.index) != 0) {
        say_nothing_changed(console, "Cannot delete " + member.name + ": " + archive.last_error());
        return std::nullopt;
      }
      say(console, "  Deleting: " + member.name);
    }
    if (!matched) {
      not_matched(console, name);
      deletion.all_matched = false;
    }
  }
  deletion.deleted = deleted.size();
  return deletion;
}

// Writes the archive without the deleted members. libzip removes an
// archive left without members: a valid empty one takes its place then.
// False after saying why it could not be written.
bool write_remaining(ZipArchive& archive, const std::filesystem::path& archive_host, bool none_left,
                     Console& console, const std::string& shown_archive) {
  std::string error;
  if (!none_left) {
    if (archive.close(error)) return true;
  } else {
    archive.discard();
    const auto failure = write_empty_archive(archive_host);
    if (!failure) return true;
    error = "cannot replace " + archive_host.string() + ": " + failure.message();
  }
  say(console, "PKZIP: (E) Could not write " + shown_archive + ": " + error + ". The archive was left as it was.");
  return false;
}

int delete_members(const ZipCommand& command, platform::FileSystem& fs, Console& console,
                   const std::string& shown_archive, const std::filesystem::path& archive_host) {
  const std::vector<std::string> exclusions = expand_names(command.exclusions, fs);
  const std::vector<std::string> names = expand_names(command.files, fs);
  ZipArchive archive;
  if (!open_archive(archive, archive_host, ZIP_CHECKCONS, console, shown_archive)) return exit_status::damaged_archive;
  if (names.empty()) {
    say(console, "PKZIP: (W) Nothing to do! No member names given to delete.");
    return exit_status::nothing_to_do;
  }
  say(console, "Updating ZIP: " + shown_archive);
  const auto members = archive.members();
  const auto deletion = delete_matching(archive, members, names, exclusions, console);
  if (!deletion) return exit_status::file_error;
  if (deletion->deleted == 0) {
    say(console, "PKZIP: (W) Nothing to do!");
    return exit_status::nothing_to_do;
  }
  if (!write_remaining(archive, archive_host, deletion->deleted == members.size(), console, shown_archive))
    return exit_status::write_failed;
  return deletion->all_matched ? exit_status::ok : exit_status::warning;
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
      const auto host = fs.resolve_existing(command.archive);
      remove_stale_temporaries(host.parent_path());
      return delete_members(command, fs, console, shown_archive, host);
    }
    auto host = exists ? fs.resolve_existing(command.archive) : fs.resolve_for_create(command.archive);
    remove_stale_temporaries(host.parent_path());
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
