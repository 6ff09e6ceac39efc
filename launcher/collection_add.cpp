#include "launcher/collection_add.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "launcher/collection_add_candidates.h"
#include "launcher/collection_add_commit.h"
#include "launcher/collection_add_names.h"
#include "launcher/collection_bytes.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/shown_name.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

using namespace adding;

std::string dos_path(const SetUpDrive& drive, const std::string& dos_name) {
  return drive.zzt_directory + (drive.zzt_directory.back() == '\\' ? "" : "\\") + dos_name;
}

// A world of a ZIP file and the name it has in the collection: the name it
// comes in under, or the name of the world that holds its bytes already.
struct NamedWorld {
  const Candidate* world;
  std::string name;
};

// The name of the world whose high scores `high_scores` holds: the world
// whose header name (as the game names the file) or file name it is named
// after. Nothing when no world of the ZIP file is.
std::optional<std::string> world_of_high_scores(const Candidate& high_scores, const std::vector<NamedWorld>& worlds) {
  const std::string stem = stem_of(high_scores.file_name);
  for (const NamedWorld& named : worlds) {
    if (platform::to_upper(header_name(named.world->bytes)) == stem || stem_of(named.world->file_name) == stem)
      return named.name;
  }
  return std::nullopt;
}

struct Outcome {
  std::vector<Planned> added;
  std::vector<std::string> already;  // lines: what is in the collection already
  std::vector<std::string> not_copied;
};

// Adds the files that the file named `argument` brings, all or none.
Outcome add_file(SetUpDrive& drive, const std::string& argument, TakenNames& names, CollectionBytes& collection,
                 std::vector<std::string>& left_out) {
  Brought brought = brought_by(argument);
  Outcome outcome;
  std::vector<Planned> planned;
  TakenNames planning = names;  // taken over only when the files are in
  std::vector<Candidate> high_scores;
  std::vector<std::pair<std::size_t, std::string>> already_held;  // file, the name of what holds it
  for (std::size_t i = 0; i < brought.files.size(); ++i) {
    Candidate& candidate = brought.files[i];
    if (candidate.kind == Kind::high_scores) {
      high_scores.push_back(std::move(candidate));
      continue;
    }
    if (const auto holder = collection.holder_of(candidate.bytes)) {
      outcome.already.push_back(candidate.origin + " is already in your collection as " + *holder + ".");
      if (candidate.kind == Kind::world) already_held.emplace_back(i, *holder);
      continue;
    }
    auto plan = plan_under_long_name(candidate, planning);
    planned.push_back(plan ? std::move(*plan) : plan_under_dos_name(candidate, planning));
  }
  // The worlds by their final names, for their high scores.
  std::vector<NamedWorld> worlds;
  for (const Planned& world : planned) {
    if (world.candidate.kind == Kind::world) worlds.push_back({&world.candidate, world.menu_name});
  }
  for (const auto& [i, holder] : already_held) worlds.push_back({&brought.files[i], holder});
  std::vector<Planned> scores;
  for (Candidate& candidate : high_scores) {
    const auto world = world_of_high_scores(candidate, worlds);
    if (!world) {
      left_out.push_back(candidate.origin.substr(candidate.origin.find(": ") + 2));
      continue;
    }
    const std::string file = *world + ".HI";
    if (planning.has_file(file)) {
      outcome.not_copied.push_back(candidate.origin + " was not copied: " + file +
                                   " is in the ZZT directory already, and it is kept");
      continue;
    }
    planning.add_host_file(file);
    scores.push_back(Planned{std::move(candidate), file, file, *world, ""});
  }
  for (Planned& file : scores) planned.push_back(std::move(file));
  for (const std::string& name : brought.left_out) left_out.push_back(name);
  if (planned.empty()) return outcome;

  std::vector<FileToCommit> files;
  for (const Planned& file : planned) files.push_back({file.host_name, file.candidate.bytes});
  try {
    commit_files(drive.zzt_folder, files);
  } catch (const Refusal& why) {
    throw Refusal(brought.files.size() == 1 && planned.size() == 1 ? planned.front().candidate.origin + ": " + why.what()
                                                                   : platform::shown_host_name(argument) + ": " + why.what());
  }
  names = std::move(planning);
  for (const Planned& file : planned) {
    if (file.candidate.kind != Kind::high_scores) collection.add_bytes(file.candidate.bytes, file.menu_name);
  }
  outcome.added = std::move(planned);
  return outcome;
}

bool is_zip(const std::string& argument) { return extension_of(fs::path(argument).filename().string()) == "ZIP"; }

void say_added(const SetUpDrive& drive, const Planned& done, std::ostream& out) {
  if (done.candidate.kind == Kind::high_scores) {
    out << "Copied " << done.candidate.origin << " as " << platform::cp437_to_utf8(dos_path(drive, done.dos_name))
        << ", the high scores of " << done.menu_name << ".\n";
    return;
  }
  out << "Added " << done.candidate.origin << " as " << platform::cp437_to_utf8(dos_path(drive, done.dos_name));
  if (done.candidate.kind == Kind::world && done.menu_name != stem_of(done.dos_name)) {
    out << "; the menu lists it as " << done.menu_name << " (" << done.why_renamed << ").\n";
    return;
  }
  if (!done.why_renamed.empty()) out << " (" << done.why_renamed << ")";
  out << ".\n";
}

}  // namespace

void finish_cut_short_add(const fs::path& drive_root, std::ostream& out) {
  try {
    const SetUpDrive drive = open_set_up_drive(drive_root);
    finish_cut_short_commits(drive.zzt_folder, out);
  } catch (const Refusal&) {
    // A drive not set up has no add to finish.
  }
}

int add_to_collection(SetUpDrive& drive, const std::vector<std::string>& files, std::ostream& out,
                      std::ostream& errors) {
  finish_cut_short_commits(drive.zzt_folder, out);
  TakenNames names;
  try {
    names = read_taken_names(drive);
  } catch (const Refusal& refusal) {
    report(errors, refusal.what() + std::string("; nothing was added."));
    return 1;
  }
  CollectionBytes collection(drive);
  collection.add_folder(drive.zzt_folder, names);
  bool all_added = true, any_added = false;
  for (const std::string& argument : files) {
    Outcome outcome;
    std::vector<std::string> left_out;
    try {
      outcome = add_file(drive, argument, names, collection, left_out);
    } catch (const Refusal& refusal) {
      // A ZIP file comes in whole or not at all.
      report(errors, refusal.what() + std::string(is_zip(argument) ? "; nothing of it was added." : "; not added."));
      all_added = false;
      continue;
    }
    for (const Planned& done : outcome.added) say_added(drive, done, out);
    for (const std::string& line : outcome.not_copied) out << line << ".\n";
    if (!left_out.empty()) {
      out << "Left out of " << platform::shown_host_name(argument) << " (no worlds, saved games or their high scores): ";
      for (std::size_t i = 0; i < left_out.size(); ++i) out << (i ? ", " : "") << left_out[i];
      out << ".\n";
    }
    if (outcome.added.empty()) {
      // Nothing of it came in: each of its files is in the collection already.
      for (const std::string& line : outcome.already) report(errors, line);
      all_added = false;
    } else {
      for (const std::string& line : outcome.already) out << line << "\n";
      for (const Planned& done : outcome.added) any_added = any_added || done.candidate.kind != Kind::high_scores;
    }
  }
  if (any_added) out << "The next start of karvo indexes them and packs them away.\n";
  out << std::flush;
  return all_added ? 0 : 1;
}

}  // namespace launcher
