// The C: folder of a dosbox configuration: only its [autoexec] section's
// first mount of C: counts, in the forms dosbox itself takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "launcher/dosbox_mount.h"

namespace {

namespace fs = std::filesystem;

// Runs a table of small configuration texts through launcher::mounted_c_folder and compares each
// result with the expected folder or with none. The texts are held in memory, and each row varies
// one aspect of the mount line or its section.
TEST(DosboxMount, FindsTheFolderMountedAsC) {
  // Handed to the call as the home folder, so "~/dos" must come back as /home/player/dos whoever
  // runs the test.
  const fs::path home = "/home/player";
  struct Case {
    const char* what;
    std::string conf;
    // Empty when no mount counts: the relative "mount c dos" must give nothing, not a path under
    // home.
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"plain", "[autoexec]\nmount c /games/dos\nc:\n", fs::path("/games/dos")},
      {"any case, CR LF, blanks", "[AUTOEXEC]\r\n  MOUNT C: /games/dos  \r\n", fs::path("/games/dos")},
      {"quoted with a blank", "[autoexec]\nmount c \"/games/my dos\"\n", fs::path("/games/my dos")},
      {"home", "[autoexec]\nmount c ~/dos\n", home / "dos"},
      {"trailing slash", "[autoexec]\nmount c /games/dos/\n", fs::path("/games/dos")},
      {"@ and options", "[autoexec]\n@mount -t dir c /games/dos -freesize 100\n", fs::path("/games/dos")},
      {"first mount wins", "[autoexec]\nmount c /first\nmount c /second\n", fs::path("/first")},
      {"other drive first", "[autoexec]\nmount d /cdrom -t cdrom\nmount c /games/dos\n", fs::path("/games/dos")},
      {"outside autoexec", "[dosbox]\nmount c /not/this\n[autoexec]\nc:\n", std::nullopt},
      {"section after autoexec", "[autoexec]\n[sdl]\nmount c /not/this\n", std::nullopt},
      {"comment", "[autoexec]\n# mount c /not/this\n", std::nullopt},
      {"unmount", "[autoexec]\nmount -u c\n", std::nullopt},
      {"relative folder", "[autoexec]\nmount c dos\n", std::nullopt},
      {"no folder", "[autoexec]\nmount c\n", std::nullopt},
      {"a longer command", "[autoexec]\nmounted c /not/this\n", std::nullopt},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a failure, so this label tells which row failed.
    SCOPED_TRACE(c.what);
    // Path equality sees a trailing slash as a further, empty element, so "/games/dos/" passes
    // only if the slash was dropped.
    EXPECT_EQ(launcher::mounted_c_folder(c.conf, home), c.folder);
  }
}

}  // namespace
