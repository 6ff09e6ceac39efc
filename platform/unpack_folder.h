#pragma once
// The host folder members are unpacked into, opened once: every file is
// made, stamped, renamed and looked at by its name inside the folder, so no
// path is looked up again for each of them, and a new file is written
// through a temporary one that takes its name only once it is complete.
#include <ctime>
#include <filesystem>
#include <string>

namespace platform {

class UnpackFolder {
 public:
  UnpackFolder() = default;
  ~UnpackFolder();
  UnpackFolder(const UnpackFolder&) = delete;
  UnpackFolder& operator=(const UnpackFolder&) = delete;

  bool open(const std::filesystem::path& folder);  // false: errno says why
  bool is_open() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }

  enum class Entry { none, file, directory };
  // What `name` is: a link counts as what it leads to, or as a file when
  // it leads nowhere (replacing it replaces the link, not what it names).
  Entry entry(const std::string& name) const;

  // Creates `name`, which must not exist yet, for writing; -1 (errno) on failure.
  int create(const std::string& name) const;
  // Writes all of `bytes`; false (errno) on failure.
  static bool write(int fd, const char* bytes, std::size_t length);
  // Stamps the file with `modified` (the contents matter more: a failure
  // there is ignored) and closes it; false when the close reports that the
  // bytes could not be written.
  static bool finish(int fd, std::time_t modified);
  // Gives `from` the name `to`, replacing what is there; false (errno).
  bool rename(const std::string& from, const std::string& to) const;
  void remove(const std::string& name) const;

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace platform
