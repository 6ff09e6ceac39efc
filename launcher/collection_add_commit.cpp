#include "launcher/collection_add_commit.h"

#include <unistd.h>

#include <cerrno>
#include <set>
#include <string_view>

#include "platform/durable.h"
#include "platform/host_file.h"
#include "platform/plain_file.h"
#include "platform/shown_name.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view prefix = ".karvo-add-";
constexpr std::string_view staged_suffix = ".part";
constexpr std::string_view record_suffix = ".record";
constexpr std::string_view record_heading = "karvo add record 1\n";
// Far more than the names of the files of any ZIP file of worlds.
constexpr std::uint64_t largest_record = 16 << 20;

std::string staged_name(std::size_t n) {
  return std::string(prefix) + std::to_string(::getpid()) + "-" + std::to_string(n) + std::string(staged_suffix);
}
std::string record_name() { return std::string(prefix) + std::to_string(::getpid()) + std::string(record_suffix); }

// Whether `name` is one of ours with `suffix`, made by another process
// than this one. (An add runs under the drive lock: whatever another
// process left is a killed add's.)
bool is_left_over(std::string_view name, std::string_view suffix) {
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string own = std::string(prefix) + std::to_string(::getpid()) + "-";
  return !name.starts_with(own) && name != record_name();
}

// Whether a name read from a record is a plain file name of the folder,
// so that a damaged record cannot move a file anywhere else.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

struct Pair {
  std::string staged, final_name;
};

std::string record_bytes(const std::vector<Pair>& pairs) {
  std::string bytes(record_heading);
  for (const Pair& pair : pairs) {
    bytes += pair.staged;
    bytes += '\0';
    bytes += pair.final_name;
    bytes += '\0';
  }
  return bytes;
}

// The pairs of a record; those that are not two plain names, one of them
// a staged file's, are passed over.
std::vector<Pair> parse_record(std::string_view bytes) {
  std::vector<Pair> pairs;
  if (!bytes.starts_with(record_heading)) return pairs;
  bytes.remove_prefix(record_heading.size());
  while (!bytes.empty()) {
    const auto first = bytes.find('\0');
    if (first == std::string_view::npos) break;
    const auto second = bytes.find('\0', first + 1);
    if (second == std::string_view::npos) break;
    Pair pair{std::string(bytes.substr(0, first)), std::string(bytes.substr(first + 1, second - first - 1))};
    bytes.remove_prefix(second + 1);
    if (pair.staged.starts_with(prefix) && pair.staged.ends_with(staged_suffix) && is_plain_file_name(pair.staged) &&
        is_plain_file_name(pair.final_name) && !pair.final_name.starts_with(prefix))
      pairs.push_back(std::move(pair));
  }
  return pairs;
}

// "town-2.zzt" for "town.zzt" and 2.
std::string numbered(const std::string& name, int n) {
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  return stem + "-" + std::to_string(n) + extension;
}

void remove_quietly(const fs::path& file) { (void)platform::remove_host_file(file); }

std::string failure_text(const std::error_code& error) { return error.message(); }

}  // namespace

void commit_files(const fs::path& folder, const std::vector<FileToCommit>& files) {
  std::vector<Pair> pairs;
  const auto remove_staged = [&] {
    for (const Pair& pair : pairs) remove_quietly(folder / pair.staged);
  };
  const std::string where = platform::shown_host_name(folder);
  for (const FileToCommit& file : files) {
    Pair pair{staged_name(pairs.size()), file.final_name};
    if (platform::HostResult written = platform::create_file_in_place(folder / pair.staged, file.bytes); !written) {
      remove_staged();
      throw Refusal("it could not be written into " + where + " (" + failure_text(written.error()) + ")");
    }
    pairs.push_back(std::move(pair));
  }
  // The staged files' names reach the disk before the record that names them.
  const fs::path record = folder / record_name();
  const fs::path record_part = folder / (record_name() + std::string(staged_suffix));
  platform::HostResult done = platform::make_folder_durable(folder);
  if (done) done = platform::create_file_in_place(record_part, record_bytes(pairs));
  if (done) {
    done = platform::rename_as_new(record_part, record);
    if (!done) remove_quietly(record_part);
  }
  if (done) done = platform::make_folder_durable(folder);
  if (!done) {
    // Nothing of it is the collection's yet.
    remove_quietly(record);
    remove_staged();
    throw Refusal("it could not be written into " + where + " (" + failure_text(done.error()) + ")");
  }
  // The add is done from here on: a kill leaves the record, which the next
  // add or start finishes.
  std::size_t renamed = 0;
  for (; renamed < pairs.size(); ++renamed) {
    done = platform::rename_as_new(folder / pairs[renamed].staged, folder / pairs[renamed].final_name);
    if (!done) break;
  }
  if (renamed < pairs.size()) {
    // A name taken meanwhile: the files go back to their staged names,
    // then the record goes, then they do (a kill in between leaves a
    // record whose files are all there, which the next start finishes).
    const std::string taken = pairs[renamed].final_name;
    for (std::size_t i = 0; i < renamed; ++i)
      (void)platform::rename_as_new(folder / pairs[i].final_name, folder / pairs[i].staged);
    remove_quietly(record);
    (void)platform::make_folder_durable(folder);
    remove_staged();
    throw Refusal(platform::shown_host_name(taken) + " could not be written into " + where + " (" +
                  failure_text(done.error()) + "); try again");
  }
  (void)platform::make_folder_durable(folder);
  remove_quietly(record);
  (void)platform::make_folder_durable(folder);
}

void finish_cut_short_commits(const fs::path& folder, std::ostream& out) {
  std::error_code error;
  const std::vector<std::string> names = platform::host_folder_names(folder, error);
  if (error) return;
  std::set<std::string> kept;  // the prefixes of the staged files of records that could not be finished
  for (const std::string& name : names) {
    if (!is_left_over(name, record_suffix)) continue;
    const platform::PlainFileRead read = platform::read_plain_file(folder / name, largest_record);
    std::vector<std::string> finished;
    bool all_finished = static_cast<bool>(read);
    for (const Pair& pair : read ? parse_record(read.bytes) : std::vector<Pair>{}) {
      const fs::path staged = folder / pair.staged;
      if (!platform::host_file_status(staged).is_file()) continue;  // renamed before the kill
      std::string final_name = pair.final_name;
      platform::HostResult renamed = platform::rename_as_new(staged, folder / final_name);
      for (int n = 2; !renamed && renamed.error().value() == EEXIST && n < 1000; ++n) {
        final_name = numbered(pair.final_name, n);
        renamed = platform::rename_as_new(staged, folder / final_name);
      }
      if (renamed) {
        finished.push_back(platform::shown_host_name(final_name));
      } else {
        all_finished = false;
      }
    }
    (void)platform::make_folder_durable(folder);
    // A record with a file that could not be renamed stays, to be
    // finished by a later start; its files are not left-overs.
    if (all_finished) {
      remove_quietly(folder / name);
    } else {
      kept.insert(name.substr(0, name.size() - record_suffix.size()) + "-");
    }
    if (!finished.empty()) {
      out << "An add that was cut short is finished: ";
      for (std::size_t i = 0; i < finished.size(); ++i) out << (i ? ", " : "") << finished[i];
      out << " came into " << platform::shown_host_name(folder) << ".\n";
    }
  }
  // What no record names is a killed add's unfinished work.
  for (const std::string& name : names) {
    if (!is_left_over(name, staged_suffix)) continue;
    bool keep = false;
    for (const std::string& of_record : kept) keep = keep || name.starts_with(of_record);
    if (!keep) remove_quietly(folder / name);
  }
  (void)platform::make_folder_durable(folder);
}

}  // namespace launcher
