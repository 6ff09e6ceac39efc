#include "platform/dos_names.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"
#include "programs/shell/command_text.h"
#include "programs/shell/shell.h"

// COPY: files copied one by one, into a directory, renamed by a pattern,
// or joined into one file; an existing destination asked about first.
namespace shell {
namespace {

using platform::RunTimeError;
using platform::WildcardForm;
using platform::apply_rename_pattern;
using platform::directory_part;
using platform::has_wildcards;
using platform::last_component;
using platform::matches_wildcard;

std::string right_aligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// "        1 file(s) copied": the count right-aligned in nine columns.
std::string copied_message(int count) {
  return right_aligned(std::to_string(count), 9) + " file(s) copied" + dos_line_end;
}

}  // namespace

char Shell::confirm_overwrite(const std::string& name) {
  for (;;) {
    platform::write_text("Overwrite " + name + " (Yes/No/All)?");
    std::optional<std::string> answer = platform::read_text_line();
    if (!answer) {
      platform::write_text(dos_line_end);
      return 'N';
    }
    std::string text = to_upper(trim(*answer));
    if (!text.empty() && (text[0] == 'Y' || text[0] == 'N' || text[0] == 'A')) return text[0];
  }
}

struct CopySource {
  std::string path;  // as the copy reaches it
  std::string name;  // its file name, for a target directory or pattern
};

// Where the copies go: NUL (read, not written), into a directory (also
// when no target is given: the current one), renamed by a pattern, or into
// one named file, which several sources are joined into, as DOS does.
struct CopyTarget {
  std::string name;
  bool to_nul = false;
  bool into_directory = false;
  bool by_pattern = false;
  bool joined = false;

  std::string destination_of(const CopySource& from) const {
    if (into_directory) return join_path(name, from.name);
    if (by_pattern) {
      return join_path(directory_part(name), apply_rename_pattern(from.name, last_component(name)));
    }
    return name;
  }
};

namespace {

// The files to copy: one file, the files matching a pattern, or every file
// of a directory; none when the source names nothing that can be read.
std::vector<CopySource> copy_sources(platform::FileSystem& fs, const std::string& source) {
  std::vector<CopySource> sources;
  try {
    std::string directory(directory_part(source));
    std::string pattern(last_component(source));
    bool listed = has_wildcards(pattern);
    if (!listed && fs.is_directory(source)) {
      directory = source;
      pattern = "*.*";
      listed = true;
    }
    if (listed) {
      for (const platform::DirectoryEntry& entry :
           fs.list_directory(listed_directory(directory)).entries) {
        if (!entry.is_directory && matches_wildcard(entry.name, pattern, WildcardForm::eight_three)) {
          sources.push_back({join_path(directory, entry.name), entry.name});
        }
      }
    } else if (fs.exists(source)) {
      sources.push_back({source, pattern});
    }
  } catch (const RunTimeError&) {
  }
  return sources;
}

CopyTarget copy_target(platform::FileSystem& fs, const std::string& target,
                       std::size_t source_count) {
  CopyTarget to;
  to.name = target;
  to.to_nul = !target.empty() && is_nul_device(target);
  to.into_directory = target.empty() || (!to.to_nul && fs.is_directory(target));
  to.by_pattern = !to.to_nul && !to.into_directory && has_wildcards(last_component(target));
  to.joined = !to.to_nul && !to.into_directory && !to.by_pattern && source_count > 1;
  return to;
}

// The target is replaced only once the whole copy is written.
void replace_file(platform::FileSystem& fs, const std::string& destination,
                  const std::string& bytes) {
  platform::ReplacingTextOutput out(fs, destination);
  out.write(bytes);
  out.commit();
}

}  // namespace

int Shell::builtin_copy(std::string_view tail) {
  Arguments arguments = parse_arguments(tail);
  bool ask = asks_before_overwrite();
  for (const std::string& option : arguments.switches) {
    if (option == "Y") ask = false;
    if (option == "-Y") ask = true;
  }
  if (arguments.positional.empty()) {
    say("Required parameter missing\r\n");
    return 0;
  }
  const std::string& source = arguments.positional[0];
  const std::string target = arguments.positional.size() > 1 ? arguments.positional[1] : "";

  const std::vector<CopySource> sources = copy_sources(fs_, source);
  if (sources.empty()) {
    say("File not found - " + source + dos_line_end + copied_message(0));
    return 0;
  }
  say(copied_message(copy_files(sources, copy_target(fs_, target, sources.size()), ask)));
  return 0;
}

// Copies each source to its destination, or joins them all into the one
// target; the number of files copied. A failure ends a joined copy, which
// then writes nothing, and skips just its file otherwise.
int Shell::copy_files(const std::vector<CopySource>& sources, const CopyTarget& to, bool ask) {
  int copied = 0;
  std::string joined_bytes;
  bool joined_any = false;
  for (const CopySource& from : sources) {
    const std::string destination = to.destination_of(from);
    try {
      if (!to.to_nul && fs_.exists(destination)) {
        // Only the first part of a joined copy asks: the rest go to the same file.
        const ExistingDestination existing =
            overwrite_existing(from.path, destination, ask && !joined_any);
        if (existing == ExistingDestination::is_the_source) continue;
        if (existing == ExistingDestination::keep) {
          if (to.joined) break;
          continue;
        }
        if (existing == ExistingDestination::overwrite_all) ask = false;
      }
      std::string bytes = platform::read_whole_file(fs_, from.path);
      if (to.to_nul) {
        ++copied;
        continue;
      }
      if (to.joined) {
        joined_bytes += bytes;
        joined_any = true;
        continue;
      }
      replace_file(fs_, destination, bytes);
      ++copied;
    } catch (const RunTimeError& error) {
      say(platform::error_message(error.code()) + " - " + destination + dos_line_end);
      if (to.joined) {
        joined_any = false;
        break;
      }
    }
  }
  if (to.joined && joined_any) copied = write_joined_copy(to.name, joined_bytes);
  return copied;
}

// What becomes of a destination that exists: never overwritten with
// itself, else overwritten, after the player's answer when `ask`.
Shell::ExistingDestination Shell::overwrite_existing(const std::string& source,
                                                     const std::string& destination, bool ask) {
  if (fs_.same_file(source, destination)) {
    say("File cannot be copied onto itself\r\n");
    return ExistingDestination::is_the_source;
  }
  if (!ask) return ExistingDestination::overwrite;
  switch (confirm_overwrite(destination)) {
    case 'N':
      return ExistingDestination::keep;
    case 'A':
      return ExistingDestination::overwrite_all;
    default:
      return ExistingDestination::overwrite;
  }
}

// The joined sources written as the one target: 1 file copied, or 0 when
// it cannot be written.
int Shell::write_joined_copy(const std::string& target, const std::string& bytes) {
  try {
    replace_file(fs_, target, bytes);
    return 1;
  } catch (const RunTimeError& error) {
    say(platform::error_message(error.code()) + " - " + target + dos_line_end);
    return 0;
  }
}

}  // namespace shell
