// PKZIP.EXE: adds files to a ZIP archive or deletes members from it.
#include "platform/file_system.h"
#include "platform/program.h"
#include "platform/text_console.h"
#include "programs/archiver/archiver.h"

int main(int argc, char** argv) {
  platform::start_program(argc, argv);
  archiver::Console console{platform::write_text, []() -> std::optional<char> {
                               auto key = platform::read_text_key();
                               if (!key) return std::nullopt;
                               return static_cast<char>(*key);
                             }};
  platform::exit_program(archiver::pkzip_main(platform::command_tail(), platform::dos(), console));
}
