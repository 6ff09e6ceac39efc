// The game is a DOS program: cont.bat's "zzt" runs it in the emulator with
// the drive mounted and the ZZT directory current. A 43-byte .COM stands in
// for it here: it creates PLAYED.TXT holding "ok" in the current directory
// and exits, so the file tells that the program ran, and where.
#include <gtest/gtest.h>

#include "tests/scenarios/scenario_drive.h"

namespace scenarios {
namespace {

// mov ah,3Ch; xor cx,cx; mov dx,name; int 21h      create the file
// mov bx,ax; mov ah,40h; mov cx,2; mov dx,text; int 21h   write "ok"
// mov ah,3Eh; int 21h                              close it
// mov ax,4C00h; int 21h                            exit 0
// name: "PLAYED.TXT",0 at 011Eh; text: "ok" at 0129h
const std::string played_com = std::string(
    "\xB4\x3C\x31\xC9\xBA\x1E\x01\xCD\x21"
    "\x89\xC3\xB4\x40\xB9\x02\x00\xBA\x29\x01\xCD\x21"
    "\xB4\x3E\xCD\x21"
    "\xB8\x00\x4C\xCD\x21"
    "PLAYED.TXT\0ok", 43);

TEST(RealGame, CycleRunsTheDosGameInTheEmulatorInTheZztDirectory) {
  if (!fs::exists("/usr/bin/dosbox")) GTEST_SKIP() << "dosbox is not installed";
  Drive drive;
  // ZZT.COM is found before ZZT.EXE; the stand-in goes so that only the DOS
  // program can answer to "zzt".
  fs::remove(drive.zzt() / "ZZT.EXE");
  test_support::write_file(drive.zzt() / "ZZT.COM", played_com);

  // First start, FOREST launched, the game runs and ends by itself, the
  // second start packs everything back (its saved game ADVENT unchanged)
  // and Q quits.
  auto result = drive.run_karvo("  22\rQ");
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;

  EXPECT_EQ(read_entry(drive.zzt(), "PLAYED.TXT"), "ok");
  EXPECT_EQ(entries(drive.zzt()),
            (std::set<std::string>{"MINE.ZZT", "MINE1.SAV", "PLAYED.TXT", "ZZT.CFG", "ZZT.COM"}));
  EXPECT_TRUE(find_entry(drive.menu(), "CLEANUP").empty());
  EXPECT_EQ(archive_member(find_entry(drive.menu(), "SAVES.ZIP"), "SG0001.SAV"), drive.original_advent());
  EXPECT_NE(result.output.find("Thank you for using KARVO!"), std::string::npos) << result.output;
}

// A ZZT.EXE in COM format (no MZ header: DOS runs it by its content, not
// its name) is the game all the same: it runs in the emulator, not as a
// host program.
TEST(RealGame, AZztExeWithoutAnExeHeaderRunsInTheEmulator) {
  if (!fs::exists("/usr/bin/dosbox")) GTEST_SKIP() << "dosbox is not installed";
  Drive drive;
  test_support::write_file(drive.zzt() / "ZZT.EXE", played_com);

  auto result = drive.run_karvo("  22\rQ");
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_EQ(read_entry(drive.zzt(), "PLAYED.TXT"), "ok");
  EXPECT_EQ(result.errors.find("Path/File access error"), std::string::npos) << result.errors;
  EXPECT_NE(result.output.find("Thank you for using KARVO!"), std::string::npos) << result.output;
}

// The whole cycle with a DOS program that behaves like the game (assembled
// from tests/scenarios/dos_game/game.asm) run by the emulator, headless:
// FOREST launched, the program saves a new game and saves over ADVENT, and
// the next start indexes the new saved game under FOREST and packs both.
TEST(RealGame, TheDosGameProgramSavesThroughTheEmulatorAndTheNextStartFilesItsGames) {
  if (!fs::exists("/usr/bin/dosbox")) GTEST_SKIP() << "dosbox is not installed";
  const fs::path game = test_support::bin_dir() / "DOSGAME.COM";
  if (!fs::exists(game)) GTEST_SKIP() << "nasm is not installed, so the DOS game program was not assembled";
  Drive drive;
  fs::remove(drive.zzt() / "ZZT.EXE");
  fs::copy_file(game, drive.zzt() / "ZZT.COM");

  auto result = drive.run_karvo("  22\r Q");  // launch FOREST; "New saved games found!"; quit
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;

  EXPECT_EQ(read_entry(drive.menu(), "SAVES"),
            "WELCOME\r\nSG0000\r\nSAVED\r\n"
            "FOREST\r\nSG0001\r\nADVENT\r\n"
            "FOREST\r\nSG0002\r\nNEWSAVE\r\n");
  EXPECT_TRUE(find_entry(drive.menu(), "CLEANUP").empty());
  EXPECT_EQ(entries(drive.zzt()), (std::set<std::string>{"MINE.ZZT", "MINE1.SAV", "ZZT.CFG", "ZZT.COM"}));
  const auto saves_zip = find_entry(drive.menu(), "SAVES.ZIP");
  // Saved over: ADVENT went back under its id with the one byte changed.
  std::string saved_over = drive.original_advent();
  saved_over[27] = 42;
  EXPECT_EQ(archive_member(saves_zip, "SG0001.SAV"), saved_over);
  // The new saved game: the world's bytes, named FOREST, flagged as saved.
  const std::string forest = archive_member(find_entry(drive.menu(), "WORLD.ZIP"), "FOREST.ZZT");
  const std::string new_save = archive_member(saves_zip, "SG0002.SAV");
  ASSERT_EQ(new_save.size(), forest.size());
  EXPECT_EQ(new_save.substr(29, 7), std::string("\x06") + "FOREST");
  EXPECT_EQ(new_save[264], 1);
  EXPECT_NE(result.output.find("Thank you for using KARVO!"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace scenarios
