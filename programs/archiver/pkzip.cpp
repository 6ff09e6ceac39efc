#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include <cstdio>
#include <set>
#include <unordered_map>
#include <system_error>

#include "platform/file_system.h"
#include "platform/run_time_error.h"
#include "programs/archiver/archiver.h"
#include "programs/archiver/archiver_files.h"
#include "programs/archiver/deflate_ahead.h"
#include "programs/archiver/dos_pattern.h"
#include "programs/archiver/zip_archive.h"

namespace archiver {
namespace {

void say(Console& console, const std::string& line) { console.write(line + "\r\n"); }

void not_matched(Console& console, const std::string& name) {
  say(console, "PKZIP: (W14) Warning!  name not matched: " + to_upper(name));
}

bool excluded(const std::vector<std::string>& patterns, const std::string& name) {
  for (const auto& pattern : patterns)
    if (matches_dos_pattern(last_component(pattern), name)) return true;
  return false;
}

// Why a file that libzip would read while writing the archive cannot be
// read, found out before: one unreadable file would otherwise fail the
// whole archive. Nothing when its first bytes can be read.
std::optional<std::string> unreadable(const std::filesystem::path& host) {
  errno = 0;
  std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(host.c_str(), "rb"), &std::fclose);
  if (!in || (std::fgetc(in.get()) == EOF && std::ferror(in.get()))) {
    return std::string(errno != 0 ? std::strerror(errno) : "read error");
  }
  return std::nullopt;
}

struct Added {
  FoundFile file;
  std::string given;  // the name as listed, for the messages
};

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

int add_files(const ZipCommand& command, platform::FileSystem& fs, Console& console,
              const std::string& shown_archive, const std::filesystem::path& archive_host, bool archive_exists) {
  std::vector<std::string> exclusions = expand_names(command.exclusions, fs);
  std::vector<Added> to_add;
  std::set<std::string> taken;  // stored names, so a file listed twice goes in once
  bool all_matched = true;
  for (const auto& name : expand_names(command.files, fs)) {
    // A listed name that -x leaves out is not looked for: the menu's
    // clean-up lists the world and its saved games for both archives, and
    // the files that the first run moved away are no cause for a warning
    // in the second.
    if (!has_wildcards(name) && excluded(exclusions, to_upper(last_component(name)))) continue;
    auto found = find_files(name, fs);
    if (found.empty()) {
      not_matched(console, name);
      all_matched = false;
      continue;
    }
    for (auto& file : found) {
      std::error_code ec;
      if (archive_exists && std::filesystem::equivalent(file.host, archive_host, ec)) continue;
      if (excluded(exclusions, file.stored_name) || !taken.insert(file.stored_name).second) continue;
      to_add.push_back({std::move(file), name});
    }
  }
  if (to_add.empty()) {
    say(console, "PKZIP: (W) Nothing to do!" + std::string(archive_exists ? "" : " No ZIP file was created."));
    return exit_status::nothing_to_do;
  }

  ZipArchive archive;
  std::string error;
  if (!archive.open(archive_host, archive_exists ? ZIP_CHECKCONS : (ZIP_CREATE | ZIP_EXCL), error)) {
    say(console, "PKZIP: (E) " + shown_archive + " is not a usable ZIP file: " + error +
                     ". Nothing was changed.");
    return exit_status::damaged_archive;
  }
  say(console, (archive_exists ? "Updating ZIP: " : "Creating ZIP: ") + shown_archive);

  std::vector<DeflatedFile> deflated;
  if (command.level >= 0) {
    std::vector<std::filesystem::path> hosts;
    for (const auto& item : to_add) hosts.push_back(item.file.host);
    deflated = deflate_ahead(hosts, command.level);
  }

  // A file that cannot be read is left where it is with a warning; every
  // other one is packed (and, with -m, moved) all the same.
  std::vector<Added> packed;
  std::vector<DeflatedFile> packed_deflated;
  for (std::size_t i = 0; i < to_add.size(); ++i) {
    const bool ready = i < deflated.size() && deflated[i].ready;
    if (!ready) {
      if (auto why = unreadable(to_add[i].file.host)) {
        say(console, "PKZIP: (W18) Warning! Cannot read " + to_add[i].file.stored_name + " (" + *why +
                         "); it was not added.");
        all_matched = false;
        continue;
      }
    }
    packed.push_back(std::move(to_add[i]));
    packed_deflated.push_back(ready ? std::move(deflated[i]) : DeflatedFile{});
  }
  to_add = std::move(packed);
  deflated = std::move(packed_deflated);
  if (to_add.empty()) {
    say(console, "PKZIP: (W) Nothing to do!" + std::string(archive_exists ? "" : " No ZIP file was created."));
    return exit_status::warning;
  }

  // The report line of each file, where it is known before the archive is
  // written: files deflated ahead, and stored files.
  std::vector<std::string> methods(to_add.size());
  std::unordered_map<std::string, zip_int64_t> member_at;  // capitals form -> index, the first of a name
  for (const auto& member : archive.members())
    member_at.emplace(to_upper(member.name), static_cast<zip_int64_t>(member.index));
  for (std::size_t i = 0; i < to_add.size(); ++i) {
    const auto& item = to_add[i];
    const auto& name = item.file.stored_name;
    std::time_t mtime = modification_time(item.file.host);
    if (command.level < 0) {
      methods[i] = method_text(true, 0, 0);
    } else if (deflated[i].ready) {
      methods[i] = method_text(false, deflated[i].size, deflated[i].data.size());
    }
    zip_source_t* source = deflated[i].ready
                               ? deflated_source(archive.get(), std::move(deflated[i]), mtime)
                               : zip_source_file(archive.get(), item.file.host.c_str(), 0, 0);
    if (!source) {
      say(console, "PKZIP: (E) Cannot read " + name + ": " + archive.last_error() + ". Nothing was changed.");
      return exit_status::file_error;
    }
    const auto found = member_at.find(name);  // stored names are in capitals already
    zip_int64_t index = found == member_at.end() ? -1 : found->second;
    bool ok;
    if (index >= 0) {
      ok = zip_file_replace(archive.get(), static_cast<zip_uint64_t>(index), source, 0) == 0;
      // libzip owns the source only once the replace is done.
      if (!ok) zip_source_free(source);
      ok = ok && zip_file_rename(archive.get(), static_cast<zip_uint64_t>(index), name.c_str(), ZIP_FL_ENC_CP437) == 0;
    } else {
      index = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_CP437);
      ok = index >= 0;
      if (!ok) zip_source_free(source);
    }
    if (!ok) {
      say(console, "PKZIP: (E) Cannot add " + name + ": " + archive.last_error() + ". Nothing was changed.");
      return exit_status::file_error;
    }
    auto at = static_cast<zip_uint64_t>(index);
    zip_int32_t method = command.level < 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    zip_uint32_t level = command.level < 0 ? 0 : static_cast<zip_uint32_t>(command.level);
    if (zip_set_file_compression(archive.get(), at, method, level) != 0 ||
        zip_file_set_mtime(archive.get(), at, mtime, 0) != 0) {
      say(console, "PKZIP: (E) Cannot add " + name + ": " + archive.last_error() + ". Nothing was changed.");
      return exit_status::file_error;
    }
  }
  if (!archive.close(error)) {
    say(console, "PKZIP: (E) Could not write " + shown_archive + ": " + error +
                     ". The archive and the files were left as they were.");
    return exit_status::write_failed;
  }

  // The archive is complete on disk (written, flushed, in its place): now
  // report, and only now move.
  ZipArchive written;  // opened only for a file that libzip packed itself
  bool tried = false, reopened = false;
  int status = all_matched ? exit_status::ok : exit_status::warning;
  std::string report;  // one write for all lines: output is unbuffered
  for (std::size_t i = 0; i < to_add.size(); ++i) {
    const auto& item = to_add[i];
    if (methods[i].empty()) {
      if (!tried) reopened = written.open(archive_host, ZIP_RDONLY, error);
      tried = true;
      methods[i] = reopened ? method_text(written.get(), item.file.stored_name) : "Deflating";
    }
    report += "  Adding: " + item.file.stored_name + "    " + methods[i] + ", done.\r\n";
  }
  console.write(report);
  if (command.move) {
    for (const auto& item : to_add) {
      std::error_code ec;
      std::filesystem::remove(item.file.host, ec);
      if (ec) {
        say(console, "PKZIP: (W) Could not delete " + item.file.stored_name + " (" + ec.message() +
                         "); it is stored in " + shown_archive + " and still on disk.");
        status = exit_status::file_error;
      }
    }
  }
  return status;
}

int delete_members(const ZipCommand& command, platform::FileSystem& fs, Console& console,
                   const std::string& shown_archive, const std::filesystem::path& archive_host) {
  std::vector<std::string> exclusions = expand_names(command.exclusions, fs);
  std::vector<std::string> names = expand_names(command.files, fs);
  ZipArchive archive;
  std::string error;
  if (!archive.open(archive_host, ZIP_CHECKCONS, error)) {
    say(console, "PKZIP: (E) " + shown_archive + " is not a usable ZIP file: " + error +
                     ". Nothing was changed.");
    return exit_status::damaged_archive;
  }
  if (names.empty()) {
    say(console, "PKZIP: (W) Nothing to do! No member names given to delete.");
    return exit_status::nothing_to_do;
  }
  say(console, "Updating ZIP: " + shown_archive);
  auto members = archive.members();
  std::set<unsigned long long> deleted;
  bool all_matched = true;
  for (const auto& name : names) {
    const std::string pattern = last_component(name);
    const bool wildcards = has_wildcards(pattern);
    bool matched = false;
    for (const auto& member : members) {
      bool hit = wildcards ? matches_dos_pattern(pattern, member.name) : same_name(pattern, member.name);
      if (!hit || excluded(exclusions, member.name)) continue;
      matched = true;
      if (!deleted.insert(member.index).second) continue;
      if (zip_delete(archive.get(), member.index) != 0) {
        say(console, "PKZIP: (E) Cannot delete " + member.name + ": " + archive.last_error() +
                         ". Nothing was changed.");
        return exit_status::file_error;
      }
      say(console, "  Deleting: " + member.name);
    }
    if (!matched) {
      not_matched(console, name);
      all_matched = false;
    }
  }
  if (deleted.empty()) {
    say(console, "PKZIP: (W) Nothing to do!");
    return exit_status::nothing_to_do;
  }
  if (deleted.size() == members.size()) {
    // libzip removes an archive left without members; keep a valid empty one.
    archive.discard();
    try {
      write_empty_archive(archive_host);
    } catch (const std::exception& e) {
      say(console, "PKZIP: (E) Could not write " + shown_archive + ": " + e.what() +
                       ". The archive was left as it was.");
      return exit_status::write_failed;
    }
  } else if (!archive.close(error)) {
    say(console, "PKZIP: (E) Could not write " + shown_archive + ": " + error +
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
        say(console, "PKZIP: (E) ZIP file not found: " + shown_archive + ". Nothing was changed.");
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
    say(console, std::string("PKZIP: (E) ") + e.what() + ". Nothing was changed.");
    return exit_status::list_file_error;
  } catch (const platform::RunTimeError& e) {
    say(console, "PKZIP: (E) " + platform::error_message(e.code()) + ": " + shown_archive +
                     ". Nothing was changed.");
    return exit_status::file_error;
  } catch (const std::exception& e) {
    say(console, std::string("PKZIP: (E) ") + e.what() + ". Nothing was changed.");
    return exit_status::file_error;
  }
}

int pkzip_main(std::string_view command_tail, platform::FileSystem& fs, Console& console) {
  try {
    return run_pkzip(parse_zip_command(command_tail), fs, console);
  } catch (const UsageError& e) {
    say(console, std::string("PKZIP: (E) ") + e.what());
    return exit_status::bad_options;
  }
}

}  // namespace archiver
