#include "programs/archiver/archiver_files.h"

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/run_time_error.h"
#include "programs/archiver/dos_pattern.h"

namespace archiver {

std::vector<std::string> expand_names(const std::vector<FileName>& names_given, platform::FileSystem& fs) {
  std::vector<std::string> names;
  for (const auto& given : names_given) {
    if (!given.is_list) {
      names.push_back(given.text);
      continue;
    }
    std::filesystem::path host;
    try {
      host = fs.resolve_existing(given.text);
    } catch (const platform::RunTimeError& e) {
      throw ListFileError("List file not found: " + to_upper(given.text) + " (" +
                          platform::error_message(e.code()) + ")");
    }
    platform::HostFileReader in;
    std::string content;
    if (!in.open(host) || !in.read_all(content)) throw ListFileError("Cannot read list file: " + to_upper(given.text));
    for (auto& name : parse_list_file(content)) names.push_back(std::move(name));
  }
  return names;
}

namespace {

// Takes the file at `host` (as `stored_name`) when it is one, not a directory.
void take_file(std::vector<FoundFile>& found, std::string stored_name, std::filesystem::path host) {
  auto status = platform::host_file_status(host);
  if (status.is_file()) found.push_back({std::move(stored_name), std::move(host), status});
}

}  // namespace

std::vector<FoundFile> find_files(const std::string& name, platform::FileSystem& fs) {
  std::vector<FoundFile> found;
  if (!has_wildcards(name)) {
    try {
      take_file(found, to_upper(last_component(name)), fs.resolve_existing(name));
    } catch (const platform::RunTimeError&) {
      // Missing: the caller warns about the name.
    }
    return found;
  }
  const std::string pattern = last_component(name);
  const std::string directory = directory_part(name);
  if (has_wildcards(directory)) return found;  // DOS takes wildcards in the last component only
  // The file system reads "C:" as that drive's current directory and a
  // trailing separator as nothing; only the empty directory needs naming.
  platform::DirectoryListing listing;
  try {
    listing = fs.list_directory(directory.empty() ? "." : directory);
  } catch (const platform::RunTimeError&) {
    return found;
  }
  for (const auto& entry : listing.entries) {
    if (entry.is_directory || !matches_wildcard(entry.name, pattern, WildcardForm::glob_per_field)) continue;
    try {
      take_file(found, to_upper(entry.name), fs.resolve_existing(directory + entry.name));
    } catch (const platform::RunTimeError&) {
      // Gone since the listing: not taken.
    }
  }
  return found;
}

}  // namespace archiver
