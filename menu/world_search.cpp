/*
 * Finds a world by part of its name or title, ignoring case, by searching upper-cased copies that
 * share one index.
 */
#include "menu/menu_program.h"

#include "platform/file_system.h"

namespace menu {

WorldSearch::WorldSearch(const WorldTables& tables) {
  names_.reserve(tables.worlds.size());
  titles_.reserve(tables.titles.size());
  // One index reads both tables, so titles needs an entry for every world.
  for (std::size_t i = 0; i < tables.worlds.size(); ++i) {
    names_.push_back(platform::to_upper(tables.worlds[i]));
    titles_.push_back(platform::to_upper(tables.titles[i]));
  }
}

std::optional<int> WorldSearch::find_from(std::string_view text, int start) const {
  const std::string wanted = platform::to_upper(text);
  const int count = static_cast<int>(names_.size());
  for (int k = 0; k < count; ++k) {
    // Wraps round: with 5 worlds and start 3 the order is 3, 4, 0, 1, 2. start must not be
    // negative; with no worlds the loop never divides by zero.
    const auto i = static_cast<std::size_t>((start + k) % count);
    // An empty text matches at once, giving start itself (modulo count).
    if (names_[i].find(wanted) != std::string::npos || titles_[i].find(wanted) != std::string::npos)
      return static_cast<int>(i);
  }
  return std::nullopt;
}

}  // namespace menu
