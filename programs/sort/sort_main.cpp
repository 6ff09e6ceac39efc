// SORT.EXE: sorts the lines of standard input onto standard output.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/program.h"
#include "platform/text_console.h"
#include "programs/sort/dos_sort.h"

int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [] {
    dos_sort::Options options;
    try {
      options = dos_sort::parse_options(platform::command_tail());
    } catch (const platform::UsageError& e) {
      platform::write_error_text(std::string(e.what()) + "\r\n");
      return 1;
    }
    // All of standard input at once: sort has to see every line before it
    // writes one, and nothing is meant to be left for a later program.
    std::string input;
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
      input.append(buffer, n);
      if (std::string_view(buffer, n).find('\x1a') != std::string_view::npos)
        break;  // the end, as on DOS
    }
    if (std::ferror(stdin)) {
      platform::write_error_text("SORT: cannot read standard input\r\n");
      return 1;
    }
    platform::write_text(dos_sort::sort_text(input, options));
    return 0;
  });
}
