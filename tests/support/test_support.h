#pragma once
// Helpers shared by the tests: temporary folders, whole-file access, and
// running a built program the way a user or a script would, with its
// environment, standard input and captured output.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// A fresh folder under the system's temporary directory, removed at the end
// unless KARVO_KEEP_TEST_DIRS is set (then its path is printed).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& bytes);

struct RunResult {
  int exit_status = -1;  // exit code, or 128 + signal
  std::string output;    // standard output
  std::string errors;    // standard error
};

struct RunOptions {
  std::filesystem::path working_directory;             // empty: the current one
  std::map<std::string, std::string> environment;      // added to (or replacing) ours
  std::vector<std::string> unset;                      // taken out of ours
  std::string input;                                   // standard input, then its end
  int timeout_seconds = 60;                            // killed after this
};

// Makes this process the one that the orphans of its children come to, so
// that wait_for_group_end sees every process a child started.
void adopt_orphans();
// Waits until the last process of process group `group` (of this
// process's children, adopt_orphans called before they started) has
// ended: a program killed with its group can be reaped while its children
// are still dying, holding locks and files the next program needs. Kills
// the group at `deadline`; false then.
bool wait_for_group_end(pid_t group, std::chrono::steady_clock::time_point deadline);

// Runs `program` with `arguments`, until it and every process it started in
// its process group have ended; never uses a shell.
RunResult run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              const RunOptions& options = {});

// Where the build put the programs (KARVO_BIN_DIR).
std::filesystem::path bin_dir();
std::filesystem::path source_dir();
// The real game files for tests; empty when the folder is missing.
std::filesystem::path fixtures_dir();

// Lays out `root` as a DOS drive with scripts/make-drive, from the programs
// already built (KARVO_BUILD_DIR points the script at them).
void make_drive(const std::filesystem::path& root);

// Each program a drive gets: its name as built (and installed) and its
// place on the drive.
struct PlacedProgram {
  const char* built;
  const char* placed;
};
const std::vector<PlacedProgram>& drive_programs();

// The snapshots of a KARVO_SCREEN_LOG file, in order.
struct ScreenSnapshot {
  int page = 0;
  int cursor_row = 0;
  int cursor_column = 0;
  std::vector<std::string> text;        // 25 lines of 80 characters (UTF-8)
  std::vector<std::string> attributes;  // 25 lines of 160 hex digits
};
std::vector<ScreenSnapshot> read_screen_log(const std::filesystem::path& file);

}  // namespace test_support
