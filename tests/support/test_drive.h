#pragma once
// The one drive the tests run the suite on: a DOS drive C: in a temporary
// folder (empty, the kit as make-drive delivers it, or the kit set up as
// the setup program leaves it), its files reached by drive paths without
// regard to case as DOS reaches them, its archives read with Info-ZIP, and
// a program run on it headless with keys on standard input and its
// screens logged.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace test_support {

// What the setup program writes for the answers C:\KARVO, C:\ZZT,
// C:\PKWARE and C:\DOS.
inline const std::string installed_config = "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n";
inline const std::string installed_start_batch = "@echo off\r\nkarvoexe \xff%1\r\ncont\r\n";

// DOS's upper case of a name: a-z become A-Z.
std::string upper(std::string text);

// The file named `name` in `folder`, found without regard to case as DOS
// finds it; empty when there is none.
std::filesystem::path find_entry(const std::filesystem::path& folder, const std::string& name);
// `relative` ("KARVO/desc") below `root`, each part matched without regard
// to case; a part that is not there is taken as written.
std::filesystem::path resolve_entry(const std::filesystem::path& root,
                                    const std::filesystem::path& relative);
// The member names of a ZIP archive (a host path), in stored order, as
// Info-ZIP's unzip -Z1 lists them (in capitals with NameCase::upper, for
// checks that, like DOS, do not care how a name was stored; a missing
// archive then fails the test); one member's bytes (unzip -p, the name
// matched without regard to case).
enum class NameCase { as_stored, upper };
std::vector<std::string> archive_members(const std::filesystem::path& zip, NameCase name_case = NameCase::as_stored);
std::string archive_member(const std::filesystem::path& zip, const std::string& name);

struct DriveRun {
  RunResult result;
  std::vector<ScreenSnapshot> screens;  // every snapshot of the screen log
  const ScreenSnapshot& final_screen() const;
};

class TestDrive {
 public:
  enum class Layout {
    empty,      // an empty C:
    kit,        // make-drive's kit as delivered, not set up
    installed,  // the kit as the setup program leaves it
  };
  explicit TestDrive(Layout layout = Layout::installed);

  // The host folder of C:, and a scratch folder beside it (never on the drive).
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& work() const { return work_; }
  std::filesystem::path screen_log() const { return work_ / "screen.log"; }
  // The host path of a drive path ("KARVO/DESC") as written, and the entry
  // it names found without regard to case, as DOS finds it.
  std::filesystem::path path(const std::string& drive_path) const { return root_ / drive_path; }
  std::filesystem::path find(const std::string& drive_path) const;

  // Whole files by drive path as written (so that a test sees the case a
  // program gave a name); put creates the folders on the way.
  void put(const std::string& drive_path, const std::string& bytes) const;
  std::string get(const std::string& drive_path) const;
  bool has(const std::string& drive_path) const;
  void remove(const std::string& drive_path) const;
  // Host names of the entries of a folder of the drive, sorted.
  std::vector<std::string> files(const std::string& folder) const;

  // What karvoset leaves: karvo.cfg, karvo.bat, the archives under .zip.
  void set_up() const;

  // Packs `members` (name and bytes) into an archive with Info-ZIP's zip:
  // a new archive in place of the old one, or added to it.
  enum class Packing { replace, add };
  void pack(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& members,
            Packing packing = Packing::replace) const;
  // The member names of an archive (a drive path as written), in stored
  // order (unzip -Z1).
  std::vector<std::string> members(const std::string& archive) const;
  // One member's bytes (unzip -p).
  std::string member(const std::string& archive, const std::string& name) const;

  // Runs `program` (a host path) headless in `directory` (a host folder)
  // with `keys` on standard input, C: mapped onto the drive and the screen
  // logged. COMSPEC, the command tail and the screen hand-over are taken
  // out of the environment unless `environment` names them.
  DriveRun run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::string& keys, const std::filesystem::path& directory,
               const std::map<std::string, std::string>& environment = {},
               int timeout_seconds = 60) const;

 private:
  TempDir dir_;
  std::filesystem::path root_ = dir_.path() / "C";
  std::filesystem::path work_ = dir_.path() / "work";
};

}  // namespace test_support

