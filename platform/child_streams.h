#pragma once
// What a started program's standard streams are, from the shell's
// redirections down to the start of a host child or the emulator.
#include <string>

namespace platform {

// Standard streams of a child: -1 keeps the parent's. A stream redirected
// to a file also names it (its DOS path, or NUL): a DOS program runs in the
// emulator, which opens the file itself under that name on the same
// mapped folders. An unnamed stream (a pipe) does not reach a DOS program,
// whose keyboard and screen are then the emulator's own.
struct ChildStreams {
  int input = -1;
  int output = -1;
  std::string input_file;
  std::string output_file;
  bool output_appends = false;  // ">>"
};

}  // namespace platform
