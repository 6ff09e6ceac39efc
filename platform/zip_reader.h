#pragma once
// Reads members of a ZIP file on the host into memory, through a memory map
// of the file (libdeflate inflates and gives the CRC). Opening costs one
// walk over the directory and nothing per member it does not read, so one
// world out of thousands comes out fast. An addition to the archive that
// was cut short (zip_writer.h) is undone before the archive is read.
//
// Every member is checked against the directory, whatever the archive
// claims: its bytes against the CRC and their count against the size. The
// whole central directory is checked for its structure at opening, before a
// caller writes anything. A file cut short while it is read (another
// process truncating it) gives a ZipError, not a bus error.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip_error.h"

namespace platform {

// One entry of the central directory, as the directory gives it.
struct ZipMember {
  std::size_t index = 0;           // place in the directory, from 0
  std::string name;                // the stored bytes (CP437 as DOS writes them)
  std::uint64_t size = 0;          // unpacked
  std::uint64_t compressed_size = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = 0;        // 0 stored, 8 deflated; others are refused by read()
  std::uint16_t dos_time = 0;      // as the directory stores them
  std::uint16_t dos_date = 0;
  bool is_link = false;            // a symbolic link (Unix mode in the external attributes)
  bool is_directory = false;       // a name ending in '/' or the DOS directory attribute
  bool is_encrypted = false;
  std::uint64_t local_header = 0;  // offset of the member's local header

  // The DOS date and time as local time, as DOS stamps files.
  std::time_t modified() const;
};

// One reader is for one thread at a time (members() fills a cache).
class ZipReader {
 public:
  // Maps `file` and checks its end record and central directory. Throws
  // ZipError (what() names the damage, or why the file cannot be read).
  static ZipReader open(const std::filesystem::path& file);
  // The same over bytes held in memory (an archive already read, tests).
  static ZipReader from_bytes(std::string bytes);

  ZipReader(ZipReader&&) noexcept;
  ZipReader& operator=(ZipReader&&) noexcept;
  ~ZipReader();

  // Every member, in directory order (built on first use).
  const std::vector<ZipMember>& members() const;
  std::size_t member_count() const;
  // The members whose name is `name`, compared without regard to ASCII case
  // as DOS compares names, in directory order: more than one means the
  // archive holds that name twice.
  std::vector<ZipMember> find(std::string_view name) const;
  // Whether another member has the same name as `member`, case-blind.
  bool is_duplicate(const ZipMember& member) const;

  // The member's bytes, checked. Throws ZipError ("the member is damaged
  // (wrong CRC)", "... (wrong length)", "the member is a link", ...)
  // without handing out any byte of a damaged member. A member larger than
  // `limit` is refused before anything is unpacked.
  std::string read(const ZipMember& member, std::uint64_t limit = std::uint64_t{1} << 30) const;
  // The same in pieces for a member of any size: `sink` gets each piece as
  // it is unpacked and may return false to stop (read_to returns false).
  // The CRC and length are known only at the end: the pieces are the
  // member's only when read_to returns true; when it throws, the caller
  // throws away what it was given (a temporary file, a buffer).
  bool read_to(const ZipMember& member, const std::function<bool(const char*, std::size_t)>& sink) const;

  // The archive's parts, for the writer that adds to it or rewrites it
  // (zip_writer.h): where the directory and the end record lie, and bytes
  // of the file as they are.
  struct Layout {
    std::uint64_t directory_start = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t end_record = 0;
    std::uint64_t file_size = 0;
    bool zip64 = false;  // with the ZIP64 end record
  };
  Layout layout() const;
  std::string raw_bytes(std::uint64_t offset, std::uint64_t length) const;
  std::string central_entry(std::size_t index) const;  // as the directory holds it
  // Where the member's packed data begins, its local header checked.
  std::uint64_t data_start(const ZipMember& member) const;

  struct State;

 private:
  explicit ZipReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Whether a member may be unpacked under `name` in the current folder and
// nowhere else: not empty, not "." or "..", no drive (':'), no directory
// part ('/' or '\\'), no NUL or other control character. Whether the name
// is a valid DOS name is the caller's to check.
bool is_plain_member_name(std::string_view name);

}  // namespace platform
