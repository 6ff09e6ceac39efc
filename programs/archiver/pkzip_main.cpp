// PKZIP.EXE: adds files to a ZIP archive or deletes members from it.
#include "platform/file_system.h"
#include "platform/program.h"
#include "programs/archiver/archiver.h"

int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [] {
    archiver::Console console = archiver::text_console();
    return archiver::pkzip_main(platform::command_tail(), platform::dos(), console);
  });
}
