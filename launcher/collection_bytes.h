#pragma once
// Where bytes already are in the collection: the worlds of world.zip, the
// saved games of saves.zip and the worlds and saved games of the ZZT
// directory, by their size, each with the name the player knows it by.
// Bytes of the same size are compared whole, only when a file of that
// size comes. A world the menu has indexed may carry another header name
// than the file it came from (the repair gives it its menu name): it
// holds the file's bytes too when the rest is the same and the repair log
// names the file's header name as the one it had. Internal to `karvo add`.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "launcher/collection_add_names.h"
#include "launcher/set_up_drive.h"
#include "platform/zip_reader.h"

namespace launcher::adding {

class CollectionBytes {
 public:
  explicit CollectionBytes(SetUpDrive& drive);

  void add_folder(const std::filesystem::path& folder, const TakenNames& names);
  void add_bytes(const std::string& bytes, const std::string& name);
  // The name of what holds `bytes` already, or nothing.
  std::optional<std::string> holder_of(const std::string& bytes) const;

 private:
  struct Entry {
    std::string name;
    std::filesystem::path file;                       // a file of the ZZT directory, or
    std::shared_ptr<platform::ZipReader> archive;     // an archive's member, or
    platform::ZipMember member;
    std::string bytes;                                // bytes of this run
    std::set<std::string> old_names;                  // the header names the repair gave it its name for

    bool holds(const std::string& wanted) const;
  };

  template <typename NameOf>
  void add_archive(SetUpDrive& drive, const char* archive_name, NameOf name_of);

  std::map<std::string, std::set<std::string>> repaired_;
  std::multimap<std::uint64_t, Entry> entries_;
};

}  // namespace launcher::adding
