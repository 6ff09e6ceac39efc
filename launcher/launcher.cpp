#include "launcher/launcher.h"

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/menu_files.h"
#include "launcher/collection_add.h"
#include "platform/shown_name.h"
#include "launcher/collection_list.h"
#include "launcher/dosbox_mount.h"
#include "launcher/drive_hold.h"
#include "launcher/refusal.h"
#include "launcher/remembered_drive.h"
#include "launcher/set_up_drive.h"
#include "launcher/show_command.h"
#include "platform/directory_hold.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/program.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// The setup program's four answers on a drive laid out by make-drive:
// the menu, ZZT, archiver and sort directories.
constexpr std::string_view usual_setup_answers = "C:\\KARVO\rC:\\ZZT\rC:\\PKWARE\rC:\\DOS\r";

constexpr std::string_view name_a_drive =
    "Name the folder that is your C: drive (a new or empty folder becomes one): karvo DRIVE";

int refuse(const std::string& message) {
  report(std::cerr, message);
  return 1;
}

// The entry of `folder` called `name` in any case, as DOS finds it.
std::optional<fs::path> entry_in_any_case(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  const std::string wanted = platform::to_upper(name);
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (platform::to_upper(entry.path().filename().string()) == wanted) return entry.path();
  }
  return std::nullopt;
}

// A drive is set up once its KARVO directory holds the start batch file
// that the setup program writes.
bool is_set_up(const fs::path& drive) {
  auto menu = entry_in_any_case(drive, "KARVO");
  return menu && entry_in_any_case(*menu, common::menu_file::karvo_bat).has_value();
}

// A line answering a question, shown after it when it comes from a pipe
// or a file (a terminal shows what is typed), so that the next output
// starts on a line of its own.
std::optional<std::string> answer_to_question() {
  std::optional<std::string> answer = platform::read_text_line();
  if (!platform::standard_input_is_terminal()) std::cout << (answer ? *answer : std::string()) << "\n" << std::flush;
  return answer;
}

// The answer to a [Y/n] question: yes unless it begins with another letter.
bool yes(const std::optional<std::string>& answer) {
  if (!answer) return false;  // no answer at all
  std::string_view a = *answer;
  while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
  return a.empty() || a.front() == 'y' || a.front() == 'Y';
}

// The drive the settings file names: nothing when it names none, and a
// Refusal when it names one that cannot be used.
std::optional<fs::path> usable_remembered_drive(const Player& player) {
  auto remembered = read_remembered_drive(player.config_file);
  if (!remembered) return std::nullopt;
  // Only a full folder name means the same folder wherever karvo starts.
  if (!remembered->is_absolute())
    throw Refusal("the settings file " + platform::shown_host_name(player.config_file) + " names the drive \"" + platform::shown_host_name(*remembered) +
                  "\", which is no full folder name (one beginning with /), so it is not used and nothing was "
                  "changed.\nName the drive with its full folder name once, and karvo remembers that: karvo "
                  "/path/to/your/dos");
  std::error_code ec;
  if (fs::is_directory(*remembered, ec)) return remembered;
  throw Refusal("the remembered drive " + platform::shown_host_name(*remembered) + " is not there any more (it was remembered in " +
                platform::shown_host_name(player.config_file) + ").\n" + std::string(name_a_drive));
}

// The drive to use, and whether the player has already said yes to
// laying Karvo onto it.
struct ChosenDrive {
  fs::path folder;
  bool agreed = false;
};

// The drive to use; a Refusal when there is none.
ChosenDrive choose_drive(const LauncherOptions& options, const Player& player) {
  if (options.drive) return {fs::absolute(*options.drive)};
  if (auto drive = usable_remembered_drive(player)) return {*drive};
  if (auto dosbox = find_dosbox_drive(player.home)) {
    std::cout << "Your dosbox configuration " << platform::shown_host_name(dosbox->conf_file) << " mounts " << platform::shown_host_name(dosbox->folder)
              << " as drive C:.\nLay Karvo onto that folder and set it up there? [Y/n] " << std::flush;
    if (yes(answer_to_question())) return {dosbox->folder, true};
    throw Refusal("no drive chosen. " + std::string(name_a_drive));
  }
  throw Refusal("no drive named, none remembered, and no dosbox configuration (~/.dosbox/dosbox-*.conf) mounts one "
                "as C:.\n" +
                std::string(name_a_drive));
}

// Refuses a drive that is a file, and an installation without the
// programs that go onto a drive.
void check_can_lay_out(const fs::path& chosen, const Installation& installation) {
  std::error_code ec;
  if (fs::exists(chosen, ec) && !fs::is_directory(chosen, ec))
    throw Refusal(platform::shown_host_name(chosen) + " is a file, not a folder. " + std::string(name_a_drive));
  if (!fs::exists(installation.programs / "make-drive") || !fs::is_directory(installation.kit))
    throw Refusal("the programs that go onto a drive are missing (looked in " + platform::shown_host_name(installation.programs) +
                  " and " + platform::shown_host_name(installation.kit) + "): install Karvo again (cmake --install, or its package).");
}

// Brings the drive's programs up to the installed ones, keeping every file
// of the player's there (make-drive's rules). Its messages (what it kept)
// go to `messages`, and are shown at once when it fails.
void lay_out(const fs::path& drive, const Installation& installation, std::string& messages) {
  platform::HostCommand command{installation.programs / "make-drive",
                                {drive.string()},
                                {{"KARVO_PROGRAMS_DIR", installation.programs.string()},
                                 {"KARVO_KIT_DIR", installation.kit.string()},
                                 // No closing line of its own: karvo says it has laid Karvo out.
                                 {"KARVO_LAID_OUT_BY_KARVO", "1"}},
                                installation.programs,
                                &messages,
                                {}};
  int status = platform::run_host_command(command);
  if (status != 0) {
    std::cerr << messages;
    throw Refusal("laying Karvo onto " + platform::shown_host_name(drive) +
                  " failed (see the messages above); nothing of yours there was removed.");
  }
}

// The drive's command shell and its KARVO directory.
struct DriveShell {
  fs::path shell;
  fs::path menu;
};

// The drive's own command shell, which karvo starts; a Refusal when there
// is none it can start.
DriveShell drive_shell(const fs::path& drive) {
  auto shell = entry_in_any_case(drive, "COMMAND.COM");
  auto menu = entry_in_any_case(drive, "KARVO");
  if (!shell || !menu)
    throw Refusal(platform::shown_host_name(drive) + " has no COMMAND.COM or KARVO directory after laying Karvo onto it.");
  if (platform::executable_kind(*shell) != platform::ExecutableKind::host)
    throw Refusal(platform::shown_host_name(*shell) + " is a DOS command shell, which karvo cannot start in this terminal: " +
                  "move it aside and start karvo again to have Karvo's own put there.");
  return {*shell, *menu};
}

// The drive's command shell with the drive as C: and the KARVO directory
// current, as at a DOS prompt there.
platform::HostCommand shell_command(const DriveShell& shell, const fs::path& drive,
                                    std::vector<std::string> arguments) {
  return {shell.shell, std::move(arguments), {{"KARVO_DRIVE_C", drive.string()}, {"COMSPEC", "C:\\COMMAND.COM"}},
          shell.menu, nullptr, {}};
}

// The setup program asks for four directories and takes what it gets; its
// first question's example looks like a default to take with ENTER. So the
// usual answers are offered first, and given for the player when taken. A
// Refusal when the setup did not finish.
void run_setup_program(const DriveShell& shell, const fs::path& drive) {
  std::cout << "Set up with C:\\KARVO, C:\\ZZT, C:\\PKWARE, C:\\DOS? [Y/n] " << std::flush;
  platform::HostCommand setup = shell_command(shell, drive, {"/C", "karvoset"});
  const bool usual = yes(answer_to_question());
  if (usual) {
    setup.input = std::string(usual_setup_answers);
    setup.environment["KARVO_CONSOLE"] = "headless";
  }
  platform::run_host_command(setup);
  if (!is_set_up(drive))
    throw Refusal("the setup did not finish, so Karvo is not set up on " + platform::shown_host_name(drive) + " yet. Start karvo " +
                  platform::shown_host_name(drive) + " again and answer C:\\KARVO to its first question.");
  if (usual) std::cout << "Set up with C:\\KARVO, C:\\ZZT, C:\\PKWARE and C:\\DOS.\n";
}

// A folder that laying Karvo onto makes a new drive of: not there yet, or
// empty. (A folder with files in it is a drive of the player's already,
// typically their dosbox C:, whose files are all kept.)
bool is_new_or_empty(const fs::path& folder) {
  std::error_code ec;
  if (!fs::exists(folder, ec)) return !ec;
  return fs::is_directory(folder, ec) && fs::is_empty(folder, ec);
}

// Asks before a new drive is made; a Refusal, with nothing made, unless
// the player says yes.
void agree_to_new_drive(const fs::path& folder) {
  std::error_code ec;
  const bool there = fs::exists(folder, ec);
  std::cout << platform::shown_host_name(folder) << (there ? " is an empty folder" : " is not there yet")
            << ".\nMake it a new drive with Karvo on it? [Y/n] " << std::flush;
  if (!yes(answer_to_question()))
    throw Refusal("nothing was made" + std::string(there ? " in " : " at ") + platform::shown_host_name(folder) + ". " +
                  std::string(name_a_drive));
}

// Remembers the drive when it was named, or is not the one remembered.
// Says so when it replaces another remembered drive: in `set_up_line`
// (the line that says a drive was set up), else in a line of its own.
// False, after telling the player, when it could not be remembered.
bool remember_chosen_drive(const LauncherOptions& options, const Player& player, const fs::path& drive,
                           std::string& replaced) {
  const std::optional<fs::path> before = read_remembered_drive(player.config_file);
  const bool named = options.drive.has_value() || before != drive;
  if (!named) return true;
  try {
    remember_drive(player.config_file, drive);
  } catch (const Refusal& failure) {
    refuse("Karvo is set up on " + platform::shown_host_name(drive) + ", but it could not be remembered: " + failure.what() +
           ". Name it each time: karvo " + platform::shown_host_name(drive));
    return false;
  }
  if (before && *before != drive) replaced = platform::shown_host_name(*before);
  return true;
}

// The DOS prompt or the menu, in place of this program.
[[noreturn]] void start_on_drive(Action action, const DriveShell& shell, const fs::path& drive) {
  if (action == Action::shell) {
    std::cout << "The DOS prompt of " << platform::shown_host_name(drive) << ".\n"
              << "QUINTEL, BRANDOVE, TORMELD and KARVO run here; EXIT leaves.\n" << std::flush;
    // A prompt that only waits holds nothing: the programs run there take
    // the drive for themselves.
    platform::let_go_of_hold();
    platform::replace_with_host_command(shell_command(shell, drive, {}));
  }
  platform::replace_with_host_command(shell_command(shell, drive, {"/C", "karvo"}));
}

int launch(const LauncherOptions& options, const Installation& installation, const Player& player) {
  const ChosenDrive chosen = choose_drive(options, player);
  check_can_lay_out(chosen.folder, installation);
  std::error_code ec;
  const bool first_time = !fs::exists(chosen.folder, ec) || !is_set_up(chosen.folder);
  if (first_time && !chosen.agreed && is_new_or_empty(chosen.folder)) agree_to_new_drive(chosen.folder);
  // Nothing changes on the drive before it is held: a drive in use in
  // another window stays as it is, byte for byte.
  if (!hold_drive(chosen.folder)) return platform::broken_off_status;
  if (first_time) std::cout << "Laying Karvo onto " << platform::shown_host_name(chosen.folder) << " ...\n" << std::flush;
  std::string laid_out;
  lay_out(chosen.folder, installation, laid_out);
  const fs::path drive = fs::canonical(chosen.folder);  // make-drive has made it; the settings keep one plain name
  const DriveShell shell = drive_shell(drive);
  if (first_time) run_setup_program(shell, drive);
  std::string replaced;
  if (!remember_chosen_drive(options, player, drive, replaced) && first_time) return 1;
  // After the setup, which clears the screen: what of the player's was kept.
  if (first_time) std::cout << laid_out;
  const std::string until_now = replaced.empty() ? "" : " (it started on " + replaced + " until now)";
  if (first_time && options.action == Action::menu) {
    std::cout << "Karvo is set up on " << platform::shown_host_name(drive) << ". Type karvo to start the menu"
              << (replaced.empty() ? "." : " there" + until_now + ".") << "\n";
    return 0;
  }
  if (!replaced.empty())
    std::cout << "karvo starts on " << platform::shown_host_name(drive) << " now" << until_now << ".\n";
  finish_cut_short_add(drive, std::cout);
  start_on_drive(options.action, shell, drive);
}

// Runs a command that works on the remembered drive's collection.
int on_remembered_drive(const Player& player, const std::function<int(SetUpDrive&)>& command) {
  const auto root = usable_remembered_drive(player);
  if (!root)
    throw Refusal("no drive is remembered yet. Start karvo DRIVE once to set Karvo up on the folder that is your C: "
                  "drive; the commands then work on it.");
  SetUpDrive drive = open_set_up_drive(*root);
  return command(drive);
}

}  // namespace

int run_launcher(const LauncherOptions& options, const Installation& installation, const Player& player) {
  switch (options.action) {
    case Action::help:
      std::cout << usage_text();
      return 0;
    case Action::version:
      std::cout << "karvo " << KARVO_VERSION << "\n";
      return 0;
    case Action::menu:
    case Action::shell:
    case Action::add:
    case Action::list:
    case Action::show:
      break;
  }
  // A world file is shown without a drive, so without a settings file.
  if (options.action == Action::show && names_a_file(options.show.world)) {
    try {
      show_world_file(options.show, std::cout);
      return 0;
    } catch (const Refusal& refusal) {
      return refuse(refusal.what());
    }
  }
  if (!player.config_file.is_absolute())
    return refuse("HOME is not set, so there is no place to remember the drive in: set HOME or XDG_CONFIG_HOME.");
  try {
    switch (options.action) {
      case Action::add:
        return on_remembered_drive(player, [&](SetUpDrive& drive) {
          // Held like the menu's directory: nothing comes in under a
          // menu, a utility or a game of another window.
          if (!hold_drive(drive.root)) return platform::broken_off_status;
          return add_to_collection(drive, options.operands, std::cout, std::cerr);
        });
      case Action::list:
        return on_remembered_drive(player, [](SetUpDrive& drive) {
          list_collection(drive, std::cout);
          return 0;
        });
      case Action::show:
        return on_remembered_drive(player, [&](SetUpDrive& drive) {
          show_drive_world(options.show, drive, std::cout);
          return 0;
        });
      default:
        return launch(options, installation, player);
    }
  } catch (const Refusal& refusal) {
    return refuse(refusal.what());
  } catch (const platform::RunTimeError& error) {
    return refuse("cannot start " + error.detail() + ": " + platform::error_message(error.code()));
  } catch (const fs::filesystem_error& error) {
    return refuse(platform::shown_host_name(error.what()));
  }
}

}  // namespace launcher
