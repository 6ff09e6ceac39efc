#pragma once
// The files a PKZIP run adds, read and packed before the archive is
// written, several at a time (one libdeflate compressor per thread).
#include <optional>
#include <string>
#include <vector>

#include "platform/zip_writer.h"
#include "programs/archiver/archiver_files.h"

namespace archiver {

// A file packed, or why it could not be read.
struct PackedFile {
  std::optional<platform::PackedMember> member;
  std::string why_unreadable;
};

// Reads and packs each file as its stored name at libdeflate's `level`
// (below 1: stored). A file is packed as it is read, whatever its size was
// when it was found.
std::vector<PackedFile> pack_ahead(const std::vector<FoundFile>& files, int level);

}  // namespace archiver
