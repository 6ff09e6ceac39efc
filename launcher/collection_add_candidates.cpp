#include "launcher/collection_add_candidates.h"

#include <filesystem>

#include "common/zip_members.h"
#include "launcher/refusal.h"
#include "launcher/world_bytes.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/shown_name.h"

namespace launcher::adding {

namespace fs = std::filesystem;

namespace {

using world_format::name_length_offset;
constexpr std::size_t longest_saved_world_name = 8;  // the menu stops at a saved game naming a longer one
// A high-score file holds a few dozen names and scores.
constexpr std::uint64_t largest_high_scores = 64 * 1024;
// A ZIP file of worlds is read whole into memory: a larger one is no
// download of a few worlds, and is unpacked by the player first.
constexpr std::uint64_t largest_zip = std::uint64_t{256} << 20;

}  // namespace

std::string extension_of(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  return dot == std::string::npos ? std::string() : platform::to_upper(file_name.substr(dot + 1));
}

std::string stem_of(const std::string& file_name) {
  const auto dot = file_name.rfind('.');
  return platform::to_upper(dot == std::string::npos ? file_name : file_name.substr(0, dot));
}

std::optional<Kind> kind_of(const std::string& file_name) {
  const std::string extension = extension_of(file_name);
  if (extension == "ZZT") return Kind::world;
  if (extension == "SAV") return Kind::saved_game;
  return std::nullopt;
}

const char* extension_for(Kind kind) {
  switch (kind) {
    case Kind::world: return ".ZZT";
    case Kind::saved_game: return ".SAV";
    case Kind::high_scores: return ".HI";
  }
  return "";
}

// The header name of a world or saved game (checked by fault_of).
std::string header_name(const std::string& bytes) {
  const std::size_t length = static_cast<unsigned char>(bytes[name_length_offset]);
  return bytes.substr(name_length_offset + 1, std::min(length, world_format::name_field_size));
}

namespace {

// Why the bytes are no world or saved game Karvo can take, or empty: they
// are read as `karvo show` reads them, whole.
std::string fault_of(const Candidate& candidate) {
  const std::string& bytes = candidate.bytes;
  const char* what = candidate.kind == Kind::world ? "a ZZT world" : "a ZZT saved game";
  try {
    world_format::read_world(bytes);
  } catch (const world_format::FormatError& error) {
    if (!error.is_damaged_world())
      return candidate.origin + " is not " + what + " (it does not begin with a ZZT header)";
    return candidate.origin + " is " + (candidate.kind == Kind::world ? "a damaged ZZT world" : "a damaged ZZT saved game") +
           " (" + error.damage() + ")";
  }
  const std::size_t length = static_cast<unsigned char>(bytes[name_length_offset]);
  if (candidate.kind == Kind::saved_game && length > longest_saved_world_name)
    return candidate.origin + " names a world of " + std::to_string(length) +
           " characters, longer than the menu takes (8); TORMELD can give it a shorter one once it lies in the "
           "ZZT directory";
  return "";
}

bool is_high_scores(const std::string& file_name) { return extension_of(file_name) == "HI"; }

// The worlds and saved games of the ZIP file `argument`, and the high
// scores of its worlds: a .HI file named after a world's header name (as
// the game names it) or after the world's file.
Brought packed_files(const std::string& argument, const std::string& shown) {
  std::string bytes = read_named_file(argument, shown, largest_zip, "Karvo takes in one ZIP file");
  common::ZipMembers members;
  try {
    members = common::read_zip_members(
        std::move(bytes), [](const std::string& member) { return kind_of(member).has_value() || is_high_scores(member); },
        largest_world);
  } catch (const common::ZipMemberError& why) {
    throw Refusal(shown + ": " + why.what());
  }
  Brought brought;
  brought.left_out = std::move(members.left_out);
  std::vector<common::ZipMember> high_scores;
  for (common::ZipMember& member : members.taken) {
    if (is_high_scores(member.file_name)) {
      high_scores.push_back(std::move(member));
      continue;
    }
    brought.files.push_back({shown + ": " + member.name, platform::cp437_to_utf8(member.file_name),
                             *kind_of(member.file_name), std::move(member.bytes)});
  }
  if (brought.files.empty()) throw Refusal(shown + " holds no world (.ZZT) and no saved game (.SAV)");
  for (common::ZipMember& member : high_scores) {
    if (member.bytes.size() > largest_high_scores) {
      brought.left_out.push_back(member.name);
      continue;
    }
    brought.files.push_back(
        {shown + ": " + member.name, platform::cp437_to_utf8(member.file_name), Kind::high_scores, std::move(member.bytes)});
  }
  return brought;
}

}  // namespace

// The files that a file named on the command line brings: the file itself,
// or the members of a ZIP file; a Refusal when any of them cannot be taken.
Brought brought_by(const std::string& argument) {
  const fs::path file = argument;
  const std::string name = file.filename().string();
  const std::string shown = platform::shown_host_name(argument);
  Brought brought;
  if (extension_of(name) == "ZIP") {
    brought = packed_files(argument, shown);
  } else if (auto kind = kind_of(name)) {
    brought.files.push_back({shown, name, *kind, read_named_file(file, shown, largest_world, "any ZZT world")});
  } else {
    throw Refusal(shown + " is not a world (.ZZT), a saved game (.SAV) or a ZIP file (.ZIP)");
  }
  for (const Candidate& candidate : brought.files) {
    if (candidate.kind == Kind::high_scores) continue;
    if (std::string fault = fault_of(candidate); !fault.empty()) throw Refusal(fault);
  }
  return brought;
}

}  // namespace launcher::adding
