// A tiny program for the shell's tests: prints the command tail it was
// given as hexadecimal bytes ("TAIL:20ff64"), then copies its standard
// input to its standard output line by line, so a test sees exactly what
// the shell handed over and where its streams were pointed.
#include <string>

#include "platform/program.h"
#include "platform/text_console.h"

int main(int argc, char** argv) {
  return platform::run_program(argc, argv, [] {
    static const char digits[] = "0123456789abcdef";
    std::string text = "TAIL:";
    for (unsigned char c : platform::command_tail()) {
      text += digits[c >> 4];
      text += digits[c & 15];
    }
    platform::write_text(text + "\r\n");
    while (auto line = platform::read_text_line()) platform::write_text(*line + "\r\n");
    return 0;
  });
}
