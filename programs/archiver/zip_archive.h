#pragma once
// Small helpers over libzip and the host files the archiver writes: the
// archive handle, the owner of a source, member names in CP437, the empty
// archive that libzip will not write, and the archiver's temporary files.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

struct zip;
struct zip_source;

namespace archiver {

// An open archive; discarded (nothing written) unless close() succeeds.
class ZipArchive {
 public:
  ZipArchive() = default;
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens with libzip flags; on failure returns false and sets `error`.
  bool open(const std::filesystem::path& file, int flags, std::string& error);
  zip* get() const { return handle_; }
  // Writes the archive: a new file beside the old one, put on disk, then
  // renamed over it (archive_source). On failure the old archive is
  // untouched and `error` says why.
  bool close(std::string& error);
  void discard();

  // The names of the members still present, in archive order, in CP437.
  struct Member {
    unsigned long long index;
    std::string name;
  };
  std::vector<Member> members() const;
  std::string last_error() const;

 private:
  zip* handle_ = nullptr;
};

// A libzip source not yet handed to an archive: freed unless released.
// libzip takes a source over only when the call that is given it succeeds
// (zip_file_add, zip_file_replace, zip_open_from_source), so the owner
// lets go of it just then.
struct FreeSource {
  void operator()(zip_source* source) const;
};
using OwnedSource = std::unique_ptr<zip_source, FreeSource>;

// Replaces `file` (the file a link names, when it is a link) by a valid ZIP
// file without members (the 22-byte end record), through
// platform::HostFileReplacement; the host's error when it cannot.
std::error_code write_empty_archive(const std::filesystem::path& file);

// The name of a new file for the file named `name`, unique in this run
// (".NAME.STAMP-N.tmp"), which no DOS program sees (it is no 8.3 name);
// whoever creates it makes sure it is new.
std::string temporary_name(const std::string& name);

// Removes the new files of members being unpacked (temporary_name) that
// killed runs of the archiver left in `folder`. Only when no other run of
// the archiver is at work in the folder, whose files would still be in the
// making; from then on this run counts as at work there. (A new archive
// left by a killed run is platform::HostFileReplacement's, which removes it
// itself.)
void remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace archiver
