#pragma once
// The collection as the lists of the menu directory give it: the worlds in
// menu order, the title that loading gives each, and the saved games of
// each world. The one reader of `worlds`, `desc` and `saves` for the menu's
// start, `karvo list` and `karvo show`; every list is read relative to the
// current directory, the menu directory.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/saves_index.h"
#include "platform/file_system.h"
#include "platform/run_time_error.h"

namespace common {

// A list of the collection that could not be read: the run-time error, and
// which list (its bare name) it stopped at.
class ListReadError : public platform::RunTimeError {
 public:
  ListReadError(const platform::RunTimeError& error, const char* list)
      : platform::RunTimeError(error.code(), error.detail()), list_(list) {}
  const char* list() const noexcept { return list_; }

 private:
  const char* list_;
};

// The world list: one item a record, the first read in any case, so that
// an empty file is "Input past end of file" and an empty last line gives a
// world with an empty name.
std::vector<std::string> read_world_list(platform::FileSystem& fs);

// The title of each of `worlds` (parallel): the title line of the last
// record of desc whose name item equals the world's name exactly; empty
// when none does. desc may be empty; a last name line without its title
// line is "Input past end of file". One pass, one look-up a record.
std::vector<std::string> read_titles(platform::FileSystem& fs, const std::vector<std::string>& worlds);

// The saves index in file order: at least one record, the first read in
// any case.
std::vector<SavesRecord> read_saves_index(platform::FileSystem& fs);

struct Collection {
  std::vector<std::string> worlds;      // menu order
  std::vector<std::string> titles;      // parallel to worlds
  std::vector<SavesRecord> saved_games;  // the saves index in file order
  // Parallel to worlds: the saved games (indices into saved_games, in index
  // order) whose recorded world name equals the world's name without
  // regard to case, as the launch finds them. A world with an empty name
  // has none.
  std::vector<std::vector<std::size_t>> saved_games_of;
  // The saved games that belong to no listed world, in index order.
  std::vector<std::size_t> without_world;

  // The first world whose name equals `name` without regard to case.
  std::optional<std::size_t> find(std::string_view name) const;
};

// The whole collection: worlds, then desc, then saves. Throws
// ListReadError.
Collection read_collection(platform::FileSystem& fs);

// What the lists give of the one world named `name` (not empty), found
// without regard to case as Collection::find finds it: read as
// read_collection reads them (every list whole, in that order, with the
// same errors), but nothing kept of the other worlds, for a caller that
// shows one world of thousands.
struct WorldEntry {
  std::optional<std::string> listed;  // the first listed world of that name, as written in the list
  // The title loading gives the listed world; for a world not listed, that
  // of `name` itself.
  std::string title;
  // The records whose world is that name in any case, in index order.
  std::vector<SavesRecord> saved_games;
};
WorldEntry read_world_entry(platform::FileSystem& fs, std::string_view name);

}  // namespace common
