#pragma once
// A file as a DOS program reads and writes it byte by byte at 1-based
// positions (records of one byte). Every failure is a RunTimeError with the
// DOS code. files.h includes it with the other files a DOS program opens.
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

class FileSystem;

// A file open for byte access in place: no truncation, no creation.
class ByteFile {
 public:
  // 53 / 76 when missing, 70 when it cannot be opened for writing.
  ByteFile(FileSystem& fs, std::string_view dos_path);
  ~ByteFile();
  ByteFile(ByteFile&&) noexcept;
  ByteFile& operator=(ByteFile&&) noexcept;

  std::uint64_t size() const;
  // Positions are 1-based: the first byte is 1. Reading past the end is 62
  // ("Input past end of file").
  std::uint8_t read(std::uint64_t position);
  void write(std::uint64_t position, std::uint8_t byte);
  // Writes `bytes` from `position` on in one system call, so that a process
  // killed meanwhile leaves all of them or none.
  void write(std::uint64_t position, std::string_view bytes);
  // Puts what was written on disk; a refusal is reported like a failed write.
  void sync();
  void close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
