#pragma once
// What the user is told about the x86 emulator (dosbox) that runs DOS
// programs: that it needs a graphical display, that the program is in its
// window, where its own output is kept, and why it failed when it did.
#include <filesystem>
#include <string>

namespace platform {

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
