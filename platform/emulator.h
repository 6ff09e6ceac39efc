#pragma once
// The x86 emulator (dosbox) that runs DOS programs: its settings, its
// command line and its start for one program, and what the user is told
// about it: that it needs a graphical display, that the program is in its
// window, where its own output is kept, and why it failed when it did.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "platform/child_streams.h"

namespace platform {

class FileSystem;

// What the end of a DOS program's run in the emulator needs.
struct EmulatorRun {
  HandedFile settings;          // the emulator's configuration
  std::string dos_program;      // the program's DOS file name, as the user is told it
  std::filesystem::path log;    // the emulator's own output; empty: it did not start
  bool in_window = false;
  bool keyboard_quiet = false;  // the terminal's echo is off meanwhile
};

// Starts the DOS program at `dos_path` with the command tail `tail` in the
// emulator, with every drive mounted and every current directory set, and
// the files its input and output are redirected to opened there by name.
// Its screen is the emulator's window, on the display named (see
// window_video_driver); without one (and unless the headless console is
// chosen, or the program's input and output are both files, which needs no
// window) it is not started at all: the user is told, and the caller goes
// on as after a failed program (the process returned has ended with status
// 1), as also when the emulator cannot be started, or cannot open its
// window there. The emulator's own output goes to a log beside the drive,
// shown only when the emulator fails; with sound off it opens no sound
// system, whose complaints would fill that log. A drive folder whose name
// the emulator's mount command cannot hold is refused (64) before anything
// is made.
ChildProcess start_in_emulator(const FileSystem& fs, std::string_view dos_path, std::string_view tail,
                               const ChildStreams& streams, EmulatorRun& run);

// After the run ended with `status`: the terminal given back, and the user
// told when the emulator could not open its window or failed.
void end_emulator_run(EmulatorRun& run, int status);

// The refusal to start the emulator for `program` (its DOS file name, such
// as ZZT.EXE) without a display, `why_none` saying why there is none (see
// find_window_display).
std::string no_display_message(const std::string& program, const std::string& why_none);

// The line the terminal shows while `program` has the emulator's window.
std::string window_note(const std::string& program);

// The same when the emulator cannot be started at all, for `reason`.
std::string no_emulator_message(const std::string& program, const std::string& reason);

// Where the emulator's own output is kept: DOSBOX.LOG at the root of the
// drive that holds the program, beside the drive's own folders (readable
// from DOS too, "type C:\DOSBOX.LOG"); in the temporary folder for a drive
// that is the host's root.
std::filesystem::path emulator_log_path(const std::filesystem::path& drive_folder);

// Whether the emulator failed, by its exit status and its output `log_text`:
// dosbox 0.74 ends with status 0 even when it gives up ("Exit to error:").
bool emulator_failed(int status, const std::string& log_text);

// The report of an emulator that failed, ending with `status`, while running
// `program`: the status, the last lines of its output `log_text`, and where
// the whole of it is kept.
std::string emulator_failure_report(const std::string& program, int status, const std::string& log_text,
                                    const std::filesystem::path& log_path);

// Shows `text` on standard error, broken between words; on a terminal,
// waits for a key afterwards, so that the text is read before the screen
// that follows replaces it.
void tell_and_wait_for_a_key(const std::string& text);

}  // namespace platform
