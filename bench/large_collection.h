#pragma once
// A player's large collection for the benchmarks: a set-up drive whose
// world.zip holds 4,000 worlds packed by pkzip as the menu packs them (the
// real game's worlds when the fixtures are here, else generated worlds of
// 16 boards), listed in `worlds` with a title each in desc, and a home that
// remembers the drive.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "zzt/world_format.h"

namespace bench_collection {

namespace fs = std::filesystem;

inline constexpr int members = 4000;

inline fs::path programs_dir() {
  const char* build = std::getenv("KARVO_BUILD_DIR");
  return build ? fs::absolute(fs::path(build) / "bin") : test_support::bin_dir();
}

// A set-up drive whose world.zip holds `members` worlds, packed by pkzip as
// the menu packs them: the real game's worlds when the fixtures are here,
// else generated worlds of 16 boards; and a home that remembers the drive.
struct LargeCollection {
  test_support::TempDir root;
  fs::path drive = root / "dos";
  fs::path home = root / "home";
  std::string wanted = "W2000";
  fs::path archive() const { return drive / "KARVO" / "WORLD.ZIP"; }

  LargeCollection() {
    fs::create_directories(drive / "ZZT");
    fs::create_directories(drive / "KARVO");
    fs::create_directories(home / ".config" / "karvo");
    test_support::write_file(home / ".config" / "karvo" / "config",
                             "drive=" + drive.string() + "\n");
    test_support::write_file(drive / "KARVO" / "KARVO.CFG",
                             "C:\\ZZT\r\nC:\\KARVO\r\nC:\\PKWARE\r\nC:\\DOS\r\n");
    std::vector<std::string> models;
    if (const fs::path fixtures = test_support::fixtures_dir(); !fixtures.empty())
      for (const char* file : {"DEMO30.ZZT", "TIMMY30.ZZT"})
        models.push_back(test_support::read_file(fixtures / file));
    if (models.empty())
      models.push_back(
          world_format::make_world({"W", world_format::default_board_names(16), false}));
    std::string list, desc, worlds;
    for (int i = 0; i < members; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "W%04d", i);
      test_support::write_file(drive / "ZZT" / (std::string(name) + ".ZZT"),
                               models[static_cast<std::size_t>(i) % models.size()]);
      list += std::string(name) + ".ZZT\r\n";
      worlds += std::string(name) + "\r\n";
      desc += std::string(name) + "\r\nThe adventure of world number " + std::to_string(i) + "\r\n";
    }
    test_support::write_file(drive / "KARVO" / "zztzip", list);
    test_support::write_file(drive / "KARVO" / "DESC", desc);
    test_support::write_file(drive / "KARVO" / "WORLDS", worlds);
    test_support::write_file(drive / "KARVO" / "SAVES", "W2000\r\nSG0001\r\nSAVED\r\n");
    test_support::RunOptions options;
    options.working_directory = drive / "ZZT";
    options.environment = {{"KARVO_DRIVE_C", drive.string()}};
    options.timeout_seconds = 600;
    auto packed = test_support::run(
        programs_dir() / "pkzip", {"C:\\KARVO\\world", "@C:\\KARVO\\zztzip", "-m", "-ex"}, options);
    if (packed.exit_status != 0)
      std::fprintf(stderr, "packing the collection failed: %s\n", packed.output.c_str());
  }
};

}  // namespace bench_collection
