#pragma once
// The keys of the menu: one row per key, and the help line that names them.
// A new key is one more row here (and, when the user should learn of it,
// a word in the help line); every key without a row is ignored.
#include <optional>
#include <string_view>

#include "platform/key_decoder.h"

namespace menu {

enum class MenuCommand { play, quit, change_title, move_up, move_down, previous_page, next_page, view, find };

struct MenuKey {
  char character;                  // the key's character, 0 for a key without one
  platform::ExtendedKey extended;  // the key without a character, `none` for a character key
  MenuCommand command;
};

// The keypad's 8, 2, 9 and 3 with NumLock off send Up, Down, PgUp and PgDn,
// as the cursor keys do: those keys do what the digits do.
inline constexpr MenuKey menu_keys[] = {
    {'\r', platform::ExtendedKey::none, MenuCommand::play},
    {'q', platform::ExtendedKey::none, MenuCommand::quit},
    {'Q', platform::ExtendedKey::none, MenuCommand::quit},
    {'t', platform::ExtendedKey::none, MenuCommand::change_title},
    {'T', platform::ExtendedKey::none, MenuCommand::change_title},
    {'8', platform::ExtendedKey::none, MenuCommand::move_up},
    {0, platform::ExtendedKey::up, MenuCommand::move_up},
    {'2', platform::ExtendedKey::none, MenuCommand::move_down},
    {0, platform::ExtendedKey::down, MenuCommand::move_down},
    {'9', platform::ExtendedKey::none, MenuCommand::previous_page},
    {0, platform::ExtendedKey::page_up, MenuCommand::previous_page},
    {'3', platform::ExtendedKey::none, MenuCommand::next_page},
    {0, platform::ExtendedKey::page_down, MenuCommand::next_page},
    // Beyond the help line's keys: the highlighted world's title screen,
    // and finding a world by a word of its name or title.
    {'v', platform::ExtendedKey::none, MenuCommand::view},
    {'V', platform::ExtendedKey::none, MenuCommand::view},
    {'/', platform::ExtendedKey::none, MenuCommand::find},
};

// The help line in the menu's title bar.
inline constexpr std::string_view menu_help_line =
    "ENTER-Play,Q-Quit,T-Change title,Numpad 8,2:Move 9,3:Page change";

// The command of a key, or nothing for a key the menu ignores.
constexpr std::optional<MenuCommand> menu_command(const platform::Key& key) {
  for (const MenuKey& row : menu_keys) {
    const bool same = key.extended != platform::ExtendedKey::none
                          ? row.extended == key.extended
                          : row.extended == platform::ExtendedKey::none &&
                                row.character == static_cast<char>(key.character);
    if (same) return row.command;
  }
  return std::nullopt;
}

}  // namespace menu
