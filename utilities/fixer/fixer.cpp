#include "utilities/fixer/fixer.h"

#include <string>

#include "common/error_reports.h"
#include "common/question.h"
#include "common/show.h"
#include "common/world_name.h"
#include "platform/files.h"

namespace fixer {

using common::show;

bool fix_saved_game(platform::Console& console, platform::FileSystem& fs) {
  const common::Place place("fix_saved_game");
  auto& screen = console.screen();
  screen.clear_window();
  show(screen, "Save game fixer");
  show(screen, "Enter full path of savegame file");
  show(screen, "Example:C:\\ZZT\\CR.SAV");
  const std::string path = common::ask_question(console);
  show(screen, "Enter the world name of that file");
  show(screen, "Example:CODERED1");
  const std::string name = common::ask_question(console);

  // Opening for reading proves that the file exists: byte access would
  // report a missing file less plainly, and nothing may be created.
  platform::TextInput probe(fs, path);
  probe.close();

  // The game's field ends at position 50; behind it lie the game's own
  // data, which a longer name would overwrite.
  if (name.size() > static_cast<std::size_t>(common::world_name_field_size)) {
    show(screen, "The world name can have at most 20 characters; the file is unchanged.");
    return false;
  }

  platform::ByteFile file(fs, path);
  common::write_world_name(file, name);
  file.close();
  return true;
}

}  // namespace fixer
