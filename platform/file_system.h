#pragma once
// The DOS file system stand-in: drive letters mapped onto host folders, DOS
// paths, a current directory per drive, case-insensitive lookup of every
// path component and 8.3 names. Nothing above platform/ touches host paths
// except through this class. A DOS path never leaves its drive's folder: an
// entry that is a symlink leading outside it is refused with "Permission
// denied" (DOS's access denied) by every operation but the listing.
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"
#include "platform/folder_cache.h"
#include "platform/host_result.h"

namespace platform {

// A path on a DOS drive, normalised: drive letter in capitals, components
// in the case they were given ("." and ".." already applied, never above
// the root).
struct DosPath {
  char drive = 'C';
  std::vector<std::string> components;

  // "C:\KARVO\WORLDS" (the root is "C:\").
  std::string to_string() const;
};

// An entry of a DOS directory listing.
struct DirectoryEntry {
  std::string name;  // the DOS name, NAME.EXT (see dos_names_of)
  bool is_directory = false;
};

// What a full listing shows of an entry besides its name.
struct EntryFacts {
  std::uint64_t size = 0;   // bytes of a file (links followed)
  std::time_t written = 0;  // the time of its last write
};

struct DirectoryListing {
  std::vector<DirectoryEntry> entries;   // in alphabetical order of the DOS names
  std::vector<std::string> skipped;      // host names another entry's DOS name hides
};

class FileSystem {
 public:
  // Drives from KARVO_DRIVE_<LETTER> (C: is "/" when none is set), the
  // current drive and directory from the host's working directory, and the
  // other drives' current directories from KARVO_DIR_<LETTER> as a parent
  // program handed them on.
  static FileSystem from_environment();

  // For tests: explicit drive mapping; the current drive is `current` and
  // every current directory is the root.
  FileSystem(std::map<char, std::filesystem::path> drives, char current);

  char current_drive() const { return current_drive_; }
  void set_current_drive(char drive);  // the shell's "D:"; 76 for an unmapped drive

  // DOS form of a drive's current directory without drive: "\" or "\KARVO".
  std::string current_directory(char drive) const;
  std::string current_directory() const { return current_directory(current_drive_); }

  // Parses and normalises a DOS path against the current drive and its
  // current directory. 64 for an empty or malformed path, 76 for a drive
  // that is not mapped.
  DosPath parse(std::string_view dos_path) const;

  // CD: changes the current directory of the path's drive, never the current
  // drive. 76 when the directory does not exist.
  void change_directory(std::string_view dos_path);

  // The host path of an existing file or directory, every component matched
  // without regard to case. When several host entries differ only in case,
  // the one whose name is all capitals wins, else the first in byte order.
  // A host entry whose name is no 8.3 name is reached by its short name.
  // Missing: 53 when only the last component is missing, 76 when a directory
  // on the way is missing.
  std::filesystem::path resolve_existing(std::string_view dos_path) const;

  // The host path at which a file named by `dos_path` is to be created: an
  // existing entry of any case is reused, a new name is stored in capitals.
  // 76 when the directory does not exist, 64 for a name that is not 8.3.
  std::filesystem::path resolve_for_create(std::string_view dos_path) const;

  bool exists(std::string_view dos_path) const;        // file or directory
  bool is_directory(std::string_view dos_path) const;
  bool is_file(std::string_view dos_path) const;       // exists, and is no directory

  // Rename within a directory or across directories of one drive: 53 when
  // the source is missing, 58 when the target exists, 64 for a bad new name.
  void rename(std::string_view from, std::string_view to);
  // Deletes a file: 53 when missing.
  void remove(std::string_view dos_path);

  // The name the host folder gives an existing entry, as DOS text (CP437,
  // "?" for a character without a CP437 form and for a control character):
  // "Castle Weavia 2.1.zzt" for CASTLE~1.ZZT, "Town.Zzt" for TOWN.ZZT,
  // TOWN.ZZT for a file made through DOS. Exactly when it equals the DOS
  // name was that name chosen for the file; otherwise DOS made it up (a
  // short name) or changed its case.
  std::string host_name(std::string_view dos_path) const;
  // Gives an existing entry the DOS name it is reached by as its host name
  // (CASTLE~1.ZZT for "Castle Weavia 2.1.zzt", TOWN.ZZT for "Town.Zzt"),
  // so that it keeps that name whatever comes into its folder later, in
  // this program and in every other. Nothing when it has it already.
  void keep_dos_name(std::string_view dos_path);

  // Reads an existing file from its first byte to its last and returns its
  // size, or throws the run-time error that stops the reading: 53 for a
  // link to nothing, 75 for a link loop or an entry that is no plain file
  // (a FIFO, whose opening would wait for a writer, a device, a directory),
  // 70 when it may not be read, 57 when a read fails. Nothing is changed.
  // The first bytes read go into `head` (as many as it holds and the file
  // has), for a caller that looks at a header: the file is read once.
  std::uint64_t check_readable(std::string_view dos_path, std::span<char> head = {}) const;
  // Whether this program may write into an existing file.
  bool is_writable(std::string_view dos_path) const;
  // Whether this program may change an existing file in place and replace
  // it in its folder: otherwise the host's refusal (an immutable file is
  // EPERM, a read-only disk EROFS, a file or folder it may not write EACCES).
  HostResult can_be_rewritten(std::string_view dos_path) const;

  // 76 when the directory does not exist.
  DirectoryListing list_directory(std::string_view dos_path) const;
  // 53 / 76 when missing; the host's refusal (a link to nothing: 53).
  EntryFacts entry_facts(std::string_view dos_path) const;
  // The bytes this program may still write on the disk that holds the
  // directory; nothing when the host does not say (76 for a drive that is
  // not mapped, as parse).
  std::optional<std::uint64_t> free_space(std::string_view dos_path) const;
  // Whether two DOS paths reach one file (two drives mapped onto one
  // folder, a link inside the drive); false when either is missing.
  bool same_file(std::string_view a, std::string_view b) const;

  // The DOS path of a host path inside one of the drives, if any.
  std::optional<DosPath> to_dos(const std::filesystem::path& host) const;
  // The host folder of a DOS path that need not exist (no case lookup for
  // missing components). For handing folders to an emulator and the like.
  std::filesystem::path host_path(const DosPath& path) const;

  const std::map<char, std::filesystem::path>& drives() const { return drives_; }

  // Environment entries a child program needs to see the same DOS state:
  // the KARVO_DRIVE_* mapping and KARVO_DIR_* of every drive. The child's
  // host working directory is the host folder of current_directory().
  std::map<std::string, std::string> child_environment() const;
  std::filesystem::path host_working_directory() const;

  // Program state that outlives a program, as on DOS: a child writes its
  // current drive and directories to the file named by KARVO_STATE_OUT when
  // it ends, and its parent shell takes them over. A state that cannot be
  // written whole leaves the file empty (the parent then keeps its own) and
  // throws the run-time error of the failure: 61 when the disk is full.
  void write_state(const std::filesystem::path& file) const;
  void read_state(const std::filesystem::path& file);

 private:
  // The host path of the existing entry `path` names, `shown` being the
  // path as given: as resolve_existing.
  std::filesystem::path existing_entry(const DosPath& path, std::string_view shown) const;

  std::map<char, std::filesystem::path> drives_;
  char current_drive_;
  // The DOS names of each drive's current directory from the root down,
  // none for the root; parse starts a relative path from them.
  std::map<char, std::vector<std::string>> current_dirs_;
  // The short names this file system gave to long host names, per host
  // folder (folder -> host name -> DOS name): a long name keeps its short
  // name for the life of the file system, as in one DOS program (see
  // dos_names_of). Looking a name up fills it in, hence mutable.
  mutable ShortNameCache short_names_;
  mutable FolderCache folders_;
};

// The process's own DOS state, made from the environment on first use.
FileSystem& dos();

}  // namespace platform
