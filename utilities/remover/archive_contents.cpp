/*
 * Each call opens the archive afresh and turns ZIP and run-time errors into its result, so neither
 * kind reaches the caller. The stored name that the first function finds is what the second takes
 * to compare that member with a file on disk.
 */
#include "utilities/remover/archive_contents.h"

#include <cstdint>

#include "platform/files.h"
#include "platform/run_time_error.h"
#include "platform/zip_reader.h"

namespace remover {

ArchivedMembers members_named(platform::FileSystem& fs, std::string_view archive, std::string_view member) {
  ArchivedMembers archived;
  try {
    const auto reader = platform::ZipReader::open(fs.resolve_existing(archive));
    for (const auto& found : reader.find(member)) archived.names.push_back(found.name);
  } catch (const platform::ZipError& e) {
    archived.why_unreadable = e.what();
  } catch (const platform::RunTimeError& e) {
    archived.why_unreadable = platform::error_message(e.code());
  }
  return archived;
}

bool file_holds_member(platform::FileSystem& fs, std::string_view archive, std::string_view stored_name,
                       std::string_view file) {
  try {
    const auto reader = platform::ZipReader::open(fs.resolve_existing(archive));
    const auto found = reader.find(stored_name);
    if (found.size() != 1) return false;
    platform::ByteFile on_disk(fs, file);
    // Equal sizes keep the reads below inside the file and rule out a longer file that merely
    // begins with the member's bytes.
    if (on_disk.size() != found.front().size) return false;
    // Byte positions start at 1 and run on across the pieces: after a first piece of 512 bytes,
    // the next starts at 513.
    std::uint64_t position = 1;
    // True only when every piece matched and the member passed its check.
    return reader.read_to(found.front(), [&](const char* bytes, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) {
        if (on_disk.read(position++) != static_cast<unsigned char>(bytes[i])) return false;
      }
      return true;
    });
  } catch (const platform::ZipError&) {
    return false;
  } catch (const platform::RunTimeError&) {
    return false;
  }
}

}  // namespace remover
