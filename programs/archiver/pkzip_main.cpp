// PKZIP.EXE: adds files to a ZIP archive or deletes members from it.
#include "platform/file_system.h"
#include "platform/program.h"
#include "programs/archiver/archiver.h"

int main(int argc, char** argv) {
  platform::start_program(argc, argv);
  archiver::Console console = archiver::text_console();
  platform::exit_program(archiver::pkzip_main(platform::command_tail(), platform::dos(), console));
}
