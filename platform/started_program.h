#pragma once
// A program started by DOS rules and not yet ended, for the ways of
// running one (run_program, run_shell_command). Internal to platform/.
#include <string_view>

#include "platform/child_process.h"
#include "platform/child_streams.h"
#include "platform/emulator.h"

namespace platform {

class FileSystem;

struct StartedProgram {
  ChildProcess process;
  HandedFile state_file;  // a host program hands the DOS state back in it
  UniqueFd hold_back;     // and a drive lock on our end of this socket pair
  EmulatorRun emulator;   // a DOS program's run in the emulator
};

// Starts the program file at `dos_path` by its kind (see executable_kind)
// with `streams`, a host program's standard error going to `error` (-1:
// ours). A batch file runs through the command shell.
StartedProgram start_program(const FileSystem& fs, std::string_view dos_path, std::string_view tail,
                             const ChildStreams& streams, int error);

// Waits for its end and takes over the DOS state it left (on DOS the
// current drive and directories are the system's, not the program's).
// Returns its exit status.
int finish_program(FileSystem& fs, StartedProgram& program);

}  // namespace platform
