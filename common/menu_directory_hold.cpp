/*
 * Takes the hold on the menu directory at a program's start, or shows why it can't and ends the
 * program. hold_refusal_lines turns the outcome into text, and an empty list is the sign of
 * success that hold_menu_directory goes by.
 */
#include "common/menu_directory_hold.h"

#include "common/show.h"
#include "platform/files.h"
#include "platform/program.h"

namespace common {

std::vector<std::string> hold_refusal_lines(const platform::DirectoryHold& hold) {
  switch (hold.outcome) {
    case platform::HoldOutcome::held:
      break;
    case platform::HoldOutcome::in_use:
      return {"This drive is in use by another Karvo program in another window.",
              "Nothing was changed. Finish there first, then start this one again."};
    case platform::HoldOutcome::not_own_lock_file:
      return {hold.refusal};
  }
  return {};
}

void hold_menu_directory(platform::Console& console, const platform::FileSystem& fs,
                         std::string_view menu_directory) {
  const std::vector<std::string> refusal = hold_refusal_lines(platform::hold_directory(fs, menu_directory));
  if (refusal.empty()) {
    // Swept only under the hold, since otherwise another program could still be busy with its
    // replacements here.
    platform::sweep_stale_replacements(fs, menu_directory);
    return;
  }
  for (const std::string& line : refusal) show(console.screen(), line);
  platform::exit_program(platform::broken_off_status);
}

}  // namespace common
