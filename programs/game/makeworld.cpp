// makeworld OUT.ZZT NAME [--boards N] [--saved]
// Writes a small world the game can load (or, with --saved, a saved game of
// it): header name NAME, N empty boards (1 when not given). A host tool for
// scripts/make-drive, the demo and tests.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "zzt/world_format.h"

namespace {

int usage(const std::string& problem) {
  std::cerr << "makeworld: " << problem << "\n"
            << "usage: makeworld OUT.ZZT NAME [--boards N] [--saved]\n"
            << "  NAME: the world's header name, at most 20 characters\n"
            << "  N:    number of boards, 1 to 101 (default 1)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  int boards = 1;
  bool saved = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--saved") {
      saved = true;
    } else if (arg == "--boards") {
      if (i + 1 >= argc) return usage("--boards needs a number");
      std::string value = argv[++i];
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < 1 || n > world_format::max_boards)
        return usage("--boards takes a number from 1 to 101, not \"" + value + "\"");
      boards = static_cast<int>(n);
    } else if (arg.rfind("--", 0) == 0) {
      return usage("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return usage("expected an output file and a world name");

  world_format::WorldLayout given;
  given.name = positional[1];
  given.board_names = world_format::default_board_names(boards);
  given.saved = saved;
  std::string bytes;
  try {
    bytes = world_format::make_world(given);
  } catch (const std::invalid_argument& e) {
    return usage(e.what());
  }

  std::ofstream out(positional[0], std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) {
    std::cerr << "makeworld: cannot write " << positional[0]
              << ": check that its folder exists and is writable\n";
    return 1;
  }
  return 0;
}
