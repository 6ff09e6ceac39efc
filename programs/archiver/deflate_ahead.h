#pragma once
// Files deflated before libzip writes the archive, several at a time, and
// handed to libzip as finished member data. libzip deflates one member after
// another and sets zlib up afresh for each: for a list of small files that
// set-up, not the compression, is most of the packing time.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "programs/archiver/archiver_files.h"

struct zip;
struct zip_source;

namespace archiver {

struct DeflatedFile {
  bool ready = false;       // false: not done ahead (too large, unreadable); libzip reads the file
  std::string data;         // raw deflate stream, as a ZIP member holds it
  std::uint64_t size = 0;   // bytes before deflating
  std::uint32_t crc = 0;
  int level = 0;            // the zlib level used
  std::uint32_t mode = 0;   // Unix mode word of the file, 0 if unknown
};

// Reads and deflates each file at `level` (1-9, 0 for zlib's usual level).
// Files too large to hold in memory are left to libzip, and so is one whose
// size is no longer the one it was found with.
std::vector<DeflatedFile> deflate_ahead(const std::vector<FoundFile>& files, int level);

// A libzip source that gives `file`'s data as already deflated, with its
// size and CRC, so that libzip copies it unchanged. Takes the data over;
// nullptr on failure (the archive's error says why).
zip_source* deflated_source(zip* archive, DeflatedFile&& file, std::time_t mtime);

}  // namespace archiver
