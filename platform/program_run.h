#pragma once
// Running a program found by DOS rules (see program_lookup.h) with the DOS
// state handed on and taken back.
#include <string>
#include <string_view>

#include "platform/child_streams.h"

namespace platform {

class FileSystem;

// Runs the program file at `dos_path` with the command tail `tail` (as DOS
// would put it after the name, leading blank included) and waits for it.
// The child sees `fs`'s drives and directories; the DOS state it leaves
// behind is taken over into `fs`. Returns the exit status. A DOS program
// whose input and output are both files needs no window: it runs in the
// emulator without one, also where there is no display.
int run_program(FileSystem& fs, std::string_view dos_path, std::string_view tail,
                const ChildStreams& streams = {});

}  // namespace platform
