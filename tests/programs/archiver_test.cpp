// The archiver pair: option parsing, then packing and unpacking on a
// temporary DOS drive, both through the library (with a scripted console)
// and through the built PKZIP/PKUNZIP programs, checked against Info-ZIP's
// zip and unzip. Its name patterns are tested with platform's names.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "platform/file_system.h"
#include "platform/host_file.h"
#include "platform/zip_undo.h"
#include "platform/zip_reader.h"
#include "platform/zip_writer.h"
#include "programs/archiver/archiver.h"
#include "programs/archiver/archiver_files.h"
#include "programs/archiver/archiver_options.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

namespace {

TEST(ArchiverOptions, ParsesTheSuitesCommandLines) {
  auto pack = archiver::parse_zip_command(" C:\\KARVO\\saves @C:\\KARVO\\cleanup -m -x*.zzt -ex");
  EXPECT_EQ(pack.archive, "C:\\KARVO\\saves.ZIP");
  EXPECT_EQ(pack.files, (std::vector<archiver::FileName>{{true, "C:\\KARVO\\cleanup"}}));
  EXPECT_EQ(pack.exclusions, (std::vector<archiver::FileName>{{false, "*.zzt"}}));
  EXPECT_TRUE(pack.move);
  EXPECT_EQ(pack.level, 9);
  EXPECT_FALSE(pack.delete_members);

  auto remove = archiver::parse_zip_command(" saves SG0012.sav -d");
  EXPECT_EQ(remove.archive, "saves.ZIP");
  EXPECT_TRUE(remove.delete_members);
  EXPECT_EQ(remove.files, (std::vector<archiver::FileName>{{false, "SG0012.sav"}}));

  EXPECT_EQ(archiver::parse_zip_command(" old.arc -M -EX a").archive, "old.arc");  // extension kept, options in capitals

  auto unpack = archiver::parse_unzip_command(" C:\\KARVO\\world TOWN.ZZT");
  EXPECT_EQ(unpack.archive, "C:\\KARVO\\world.ZIP");
  EXPECT_EQ(unpack.members, (std::vector<archiver::FileName>{{false, "TOWN.ZZT"}}));

  EXPECT_THROW(archiver::parse_zip_command(" world -q a"), platform::UsageError);  // unknown option
  EXPECT_THROW(archiver::parse_zip_command(" -m"), platform::UsageError);          // no archive
  EXPECT_THROW(archiver::parse_unzip_command(" world -x"), platform::UsageError);

  EXPECT_EQ(archiver::parse_list_file("TOWN.ZZT\r\n\r\n  SG0001.SAV \nLAST\x1aJUNK\r\n"),
            (std::vector<std::string>{"TOWN.ZZT", "SG0001.SAV", "LAST"}));
}

// A DOS drive C: in a temporary folder with C:\ZZT current, and a console
// whose answers are scripted.
class ArchiverDrive : public ::testing::Test {
 protected:
  ArchiverDrive() : fs_({{'C', root_.path()}}, 'C') {
    fs::create_directories(root_ / "ZZT");
    fs::create_directories(root_ / "KARVO");
    fs_.change_directory("C:\\ZZT");
    console_.write = [this](std::string_view text) { output_ += text; };
    console_.read_key = [this]() -> std::optional<char> {
      if (keys_.empty()) return std::nullopt;
      char key = keys_.front();
      keys_.erase(0, 1);
      return key;
    };
  }

  int pkzip(const std::string& tail) {
    output_.clear();
    return archiver::pkzip_main(tail, fs_, console_);
  }
  // `keys`: what is typed ahead; what the run leaves of it stays in keys_.
  int pkunzip(const std::string& tail, std::string keys = {}) {
    output_.clear();
    keys_ = std::move(keys);
    return archiver::pkunzip_main(tail, fs_, console_);
  }
  fs::path zzt(const std::string& name) const { return root_ / "ZZT" / name; }
  fs::path karvo(const std::string& name) const { return root_ / "KARVO" / name; }

  static std::string world_content(int seed) {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "board " + std::to_string(seed) + " row " + std::to_string(i % 25) + "\n";
    return s;
  }
  static test_support::RunResult tool(const std::string& program, const std::vector<std::string>& args,
                                      const fs::path& cwd = {}) {
    test_support::RunOptions options;
    options.working_directory = cwd;
    return test_support::run(program, args, options);
  }
  static std::vector<std::string> member_names(const fs::path& archive) {
    std::vector<std::string> names;
    try {
      const auto reader = platform::ZipReader::open(archive);
      for (const auto& member : reader.members()) names.push_back(member.name);
    } catch (const platform::ZipError&) {
    }
    return names;
  }

  test_support::TempDir root_;
  platform::FileSystem fs_;
  archiver::Console console_;
  std::string output_;
  std::string keys_;
};

TEST_F(ArchiverDrive, PatternsFindFilesInEveryFormOfDirectory) {
  write_file(zzt("town.zzt"), "t");
  write_file(zzt("SUB/CAVE.ZZT"), "c");
  write_file(root_ / "ROOT.ZZT", "r");
  fs::create_directories(zzt("DIR.ZZT"));  // a directory is never taken
  struct Case {
    const char* name;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"*.ZZT", {"TOWN.ZZT"}},         // the current directory
      {"C:*.zzt", {"TOWN.ZZT"}},       // the drive's current directory
      {"SUB\\*.ZZT", {"CAVE.ZZT"}},    // relative
      {"\\*.ZZT", {"ROOT.ZZT"}},       // the root
      {"C:\\ZZT\\*.*", {"TOWN.ZZT"}},  // absolute, files only
      {"NONE\\*.ZZT", {}},             // a missing directory takes nothing
      {"S?B\\*.ZZT", {}},              // wildcards only in the last component
  };
  for (const auto& k : cases) {
    std::vector<std::string> stored;
    for (const auto& found : archiver::find_files(k.name, fs_)) {
      stored.push_back(found.stored_name);
      EXPECT_TRUE(fs::is_regular_file(found.host)) << k.name;
    }
    EXPECT_EQ(stored, k.stored) << k.name;
  }
}

TEST_F(ArchiverDrive, PacksAListWithMoveAndStrongestCompression) {
  write_file(zzt("town.zzt"), world_content(1));
  write_file(zzt("SG0001.SAV"), world_content(2));
  const auto old_time = fs::last_write_time(zzt("town.zzt")) - std::chrono::hours(24 * 400);
  fs::last_write_time(zzt("town.zzt"), old_time);
  write_file(karvo("zztzip"), "town.zzt\r\n\r\nSG0001.SAV\r\nMISSING.ZZT\r\n");

  EXPECT_EQ(pkzip(" C:\\KARVO\\world @C:\\KARVO\\zztzip -m -ex"), archiver::exit_status::warning) << output_;
  EXPECT_NE(output_.find("Creating ZIP: C:\\KARVO\\WORLD.ZIP"), std::string::npos) << output_;
  EXPECT_NE(output_.find("  Adding: TOWN.ZZT"), std::string::npos) << output_;
  EXPECT_NE(output_.find("name not matched: MISSING.ZZT"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(zzt("town.zzt")));  // moved
  EXPECT_FALSE(fs::exists(zzt("SG0001.SAV")));
  EXPECT_EQ(member_names(karvo("WORLD.ZIP")), (std::vector<std::string>{"TOWN.ZZT", "SG0001.SAV"}));
  EXPECT_EQ(tool("/usr/bin/unzip", {"-tq", karvo("WORLD.ZIP").string()}).exit_status, 0);

  // Unpacked again: same bytes, capital name, the file's date within DOS's
  // two-second steps.
  EXPECT_EQ(pkunzip(" C:\\KARVO\\world TOWN.ZZT"), 0) << output_;
  EXPECT_NE(output_.find("Inflating: TOWN.ZZT"), std::string::npos) << output_;
  EXPECT_EQ(read_file(zzt("TOWN.ZZT")), world_content(1));
  EXPECT_FALSE(fs::exists(zzt("SG0001.SAV")));  // only the member asked for
  auto difference = fs::last_write_time(zzt("TOWN.ZZT")) - old_time;
  EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::seconds>(difference)).count(), 2);
}

TEST_F(ArchiverDrive, UpdatesAnArchiveOfManyBlocksMemberForMember) {
  // Members that do not pack, so the archive spans many of the blocks in
  // which it is read and the pieces in which it is written; every member
  // copied from the old archive must arrive whole.
  std::mt19937 random(7);
  std::map<std::string, std::string> files;
  std::string list;
  for (int i = 0; i < 60; ++i) {
    std::string content(9000 + i * 37, '\0');
    for (auto& c : content) c = static_cast<char>(random() & 0xFF);
    const std::string name = "W" + std::to_string(100 + i) + ".ZZT";
    files[name] = content;
    write_file(zzt(name), content);
    list += name + "\r\n";
  }
  write_file(karvo("zztzip"), list);
  ASSERT_EQ(pkzip(" C:\\KARVO\\world @C:\\KARVO\\zztzip -m -ex"), 0) << output_;
  ::chmod(karvo("WORLD.ZIP").c_str(), 0640);

  write_file(zzt("NEW.ZZT"), world_content(9));
  files["NEW.ZZT"] = world_content(9);
  EXPECT_EQ(pkzip(" C:\\KARVO\\world NEW.ZZT -m -ex"), 0) << output_;
  EXPECT_NE(output_.find("  Adding: NEW.ZZT    Deflating ("), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(zzt("NEW.ZZT")));
  EXPECT_EQ(pkzip(" C:\\KARVO\\world W100.ZZT -d"), 0) << output_;
  files.erase("W100.ZZT");

  EXPECT_EQ(tool("/usr/bin/unzip", {"-tq", karvo("WORLD.ZIP").string()}).exit_status, 0);
  EXPECT_EQ(fs::status(karvo("WORLD.ZIP")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(root_ / "KARVO")) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  // Beside the archive, its undo record (empty) stays once an addition made it.
  EXPECT_EQ(left, (std::vector<std::string>{".WORLD.ZIP.karvo-undo", "WORLD.ZIP", "zztzip"}));
  EXPECT_TRUE(platform::undo_record_is_empty(karvo("WORLD.ZIP")));
  fs::create_directories(root_ / "OUT");
  ASSERT_EQ(tool("/usr/bin/unzip", {"-q", karvo("WORLD.ZIP").string()}, root_ / "OUT").exit_status, 0);
  for (const auto& [name, content] : files) EXPECT_EQ(read_file(root_ / "OUT" / name), content) << name;
  EXPECT_EQ(member_names(karvo("WORLD.ZIP")).size(), files.size());
}

TEST_F(ArchiverDrive, MoveKeepsFilesWhenTheArchiveCannotBeWritten) {
  // The archive's folder lies on procfs, where no file can be created, not
  // even by root: writing the archive fails at its very end. (A drive of
  // its own: a link to it from C: would lead outside C:'s folder.)
  if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no procfs";
  fs_ = platform::FileSystem({{'C', root_.path()}, {'P', "/proc"}}, 'C');
  fs_.change_directory("C:\\ZZT");
  write_file(zzt("TOWN.ZZT"), world_content(1));
  write_file(karvo("zztzip"), "TOWN.ZZT\r\n");
  EXPECT_EQ(pkzip(" P:\\world @C:\\KARVO\\zztzip -m -ex"), archiver::exit_status::write_failed)
      << output_;
  EXPECT_NE(output_.find("Could not write P:\\WORLD.ZIP"), std::string::npos) << output_;
  EXPECT_EQ(read_file(zzt("TOWN.ZZT")), world_content(1));
}

TEST_F(ArchiverDrive, PacksAndMovesWhatItCanAndWarnsForEachFileItCannot) {
  // P:\MEM opens but cannot be read (procfs gives an I/O error, even to
  // root); X.ZZT is a directory.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no procfs";
  fs_ = platform::FileSystem({{'C', root_.path()}, {'P', "/proc/self"}}, 'C');
  fs_.change_directory("C:\\ZZT");
  write_file(zzt("TOWN.ZZT"), world_content(1));
  write_file(zzt("CITY.ZZT"), world_content(2));
  fs::create_directories(zzt("X.ZZT"));
  write_file(karvo("zztzip"), "TOWN.ZZT\r\nX.ZZT\r\nP:\\MEM\r\nCITY.ZZT\r\n");
  EXPECT_EQ(pkzip(" C:\\KARVO\\world @C:\\KARVO\\zztzip -m -ex"), archiver::exit_status::warning) << output_;
  EXPECT_NE(output_.find("PKZIP: (W14) Warning!  name not matched: X.ZZT"), std::string::npos) << output_;
  EXPECT_NE(output_.find("PKZIP: (W18) Warning! Cannot read MEM ("), std::string::npos) << output_;
  EXPECT_EQ(member_names(karvo("WORLD.ZIP")), (std::vector<std::string>{"TOWN.ZZT", "CITY.ZZT"}));
  EXPECT_FALSE(fs::exists(zzt("TOWN.ZZT")));
  EXPECT_FALSE(fs::exists(zzt("CITY.ZZT")));
  EXPECT_TRUE(fs::is_directory(zzt("X.ZZT")));

  // Nothing readable at all: nothing to do, and no archive.
  write_file(karvo("onlymem"), "P:\\MEM\r\n");
  EXPECT_EQ(pkzip(" C:\\KARVO\\saves @C:\\KARVO\\onlymem -m -ex"), archiver::exit_status::warning) << output_;
  EXPECT_FALSE(fs::exists(karvo("SAVES.ZIP")));
}

TEST_F(ArchiverDrive, AListFileThatCannotBeReadStopsTheRunBeforeAnythingChanges) {
  // Read errors were once taken for the end of the list: a list file that
  // is a directory, or one whose reading fails (procfs's P:\MEM), gave an
  // empty list and "Nothing to do!".
  fs_ = platform::FileSystem({{'C', root_.path()}, {'P', "/proc/self"}}, 'C');
  fs_.change_directory("C:\\ZZT");
  write_file(zzt("TOWN.ZZT"), world_content(1));
  write_file(karvo("zztzip"), "TOWN.ZZT\r\n");
  ASSERT_EQ(pkzip(" C:\\KARVO\\world @C:\\KARVO\\zztzip"), archiver::exit_status::ok) << output_;
  const std::string archive = read_file(karvo("WORLD.ZIP"));
  fs::create_directories(root_ / "KARVO" / "LISTDIR");
  struct Case {
    const char* list;
    const char* why;
  };
  std::vector<Case> cases = {{"C:\\KARVO\\NOLIST", "List file not found: C:\\KARVO\\NOLIST (File not found)"},
                             {"C:\\KARVO\\LISTDIR", "Cannot read list file: C:\\KARVO\\LISTDIR"}};
  if (fs::exists("/proc/self/mem")) cases.push_back({"P:\\MEM", "Cannot read list file: P:\\MEM"});
  for (const auto& c : cases) {
    EXPECT_EQ(pkzip(std::string(" C:\\KARVO\\world @") + c.list + " -m"), archiver::exit_status::list_file_error);
    EXPECT_EQ(output_, std::string("PKZIP: (E) ") + c.why + ". Nothing was changed.\r\n");
    EXPECT_EQ(pkzip(std::string(" C:\\KARVO\\world TOWN.ZZT -x@") + c.list), archiver::exit_status::list_file_error);
    EXPECT_EQ(output_, std::string("PKZIP: (E) ") + c.why + ". Nothing was changed.\r\n");
    EXPECT_EQ(pkunzip(std::string(" C:\\KARVO\\world @") + c.list), archiver::exit_status::list_file_error);
    EXPECT_EQ(output_, std::string("Searching ZIP: C:\\KARVO\\WORLD.ZIP\r\nPKUNZIP: (E) ") + c.why +
                           ". Nothing was extracted.\r\n");
  }
  EXPECT_EQ(read_file(zzt("TOWN.ZZT")), world_content(1));
  EXPECT_EQ(read_file(karvo("WORLD.ZIP")), archive);
}

TEST_F(ArchiverDrive, ExclusionsReplacementAndNothingToDo) {
  write_file(zzt("TOWN.ZZT"), world_content(1));
  write_file(zzt("SG0001.SAV"), world_content(2));
  write_file(karvo("cleanup"), "TOWN.ZZT\r\nSG0001.SAV\r\n");

  // The world alone goes to the world archive.
  EXPECT_EQ(pkzip(" C:\\KARVO\\world @C:\\KARVO\\cleanup -m -x*.sav -ex"), 0) << output_;
  EXPECT_EQ(member_names(karvo("WORLD.ZIP")), (std::vector<std::string>{"TOWN.ZZT"}));
  EXPECT_TRUE(fs::exists(zzt("SG0001.SAV")));

  // Every listed name left out and no archive yet: none is created. A name
  // left out is not looked for, so TOWN.ZZT, moved away above, gives no
  // warning (the clean-up lists it for both archives).
  write_file(karvo("onlyzzt"), "TOWN2.ZZT\r\nTOWN.ZZT\r\n");
  write_file(zzt("TOWN2.ZZT"), "x");
  EXPECT_EQ(pkzip(" C:\\KARVO\\saves @C:\\KARVO\\onlyzzt -m -x*.zzt -ex"), archiver::exit_status::nothing_to_do);
  EXPECT_EQ(output_, "PKZIP: (W) Nothing to do! No ZIP file was created.\r\n");
  EXPECT_FALSE(fs::exists(karvo("SAVES.ZIP")));
  EXPECT_TRUE(fs::exists(zzt("TOWN2.ZZT")));
  // The same against an archive that exists: not a byte of it changes.
  const auto world_before = read_file(karvo("WORLD.ZIP"));
  EXPECT_EQ(pkzip(" C:\\KARVO\\world @C:\\KARVO\\onlyzzt -m -x*.zzt -ex"), archiver::exit_status::nothing_to_do);
  EXPECT_EQ(output_, "PKZIP: (W) Nothing to do!\r\n");
  EXPECT_EQ(read_file(karvo("WORLD.ZIP")), world_before);
  EXPECT_TRUE(fs::exists(zzt("TOWN2.ZZT")));

  // A member stored in small letters by another tool is replaced, and takes
  // the capital name; an existing archive of any case is reused.
  fs::rename(karvo("WORLD.ZIP"), karvo("world.zip"));
  write_file(zzt("city.zzt"), "old city");
  ASSERT_EQ(tool("/usr/bin/zip", {"-q", karvo("world.zip").string(), "city.zzt"}, root_ / "ZZT").exit_status, 0);
  write_file(zzt("city.zzt"), "new city");
  EXPECT_EQ(pkzip(" C:\\KARVO\\world CITY.ZZT"), 0) << output_;
  EXPECT_NE(output_.find("Updating ZIP"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(karvo("WORLD.ZIP")) && fs::exists(karvo("world.zip")) &&
               !fs::equivalent(karvo("WORLD.ZIP"), karvo("world.zip")));
  EXPECT_EQ(member_names(karvo("world.zip")), (std::vector<std::string>{"TOWN.ZZT", "CITY.ZZT"}));
  fs::remove(zzt("city.zzt"));
  EXPECT_EQ(pkunzip(" C:\\KARVO\\world city.zzt"), 0) << output_;
  EXPECT_EQ(read_file(zzt("CITY.ZZT")), "new city");

  // Patterns take what the directory holds.
  write_file(zzt("A.SAV"), "a");
  write_file(zzt("B.SAV"), "b");
  EXPECT_EQ(pkzip(" C:\\KARVO\\saves *.sav -xB*"), 0) << output_;
  EXPECT_EQ(member_names(karvo("SAVES.ZIP")), (std::vector<std::string>{"A.SAV", "SG0001.SAV"}));
}

TEST_F(ArchiverDrive, DeletesMembersAndLeavesAValidEmptyArchive) {
  write_file(karvo("SG0012.SAV"), "save 12");
  write_file(karvo("SG0013.SAV"), "save 13");
  fs_.change_directory("C:\\KARVO");
  ASSERT_EQ(pkzip(" saves SG0012.SAV SG0013.SAV"), 0) << output_;

  EXPECT_EQ(pkzip(" saves SG0012.sav -d"), 0) << output_;
  EXPECT_NE(output_.find("  Deleting: SG0012.SAV"), std::string::npos) << output_;
  EXPECT_EQ(member_names(karvo("SAVES.ZIP")), (std::vector<std::string>{"SG0013.SAV"}));

  // Not a member: a warning, the archive unchanged.
  const auto before = read_file(karvo("SAVES.ZIP"));
  EXPECT_EQ(pkzip(" saves NOPE.SAV -d"), archiver::exit_status::nothing_to_do);
  EXPECT_NE(output_.find("name not matched: NOPE.SAV"), std::string::npos) << output_;
  EXPECT_EQ(read_file(karvo("SAVES.ZIP")), before);

  // The last member: the archive stays, valid and empty.
  EXPECT_EQ(pkzip(" saves sg0013.sav -d"), 0) << output_;
  ASSERT_TRUE(fs::exists(karvo("SAVES.ZIP")));
  EXPECT_EQ(fs::file_size(karvo("SAVES.ZIP")), 22u);
  auto listed = tool("/usr/bin/unzip", {"-l", karvo("SAVES.ZIP").string()});
  // Info-ZIP's word for a well-formed archive without members.
  EXPECT_NE((listed.output + listed.errors).find("zipfile is empty"), std::string::npos)
      << listed.output << listed.errors;
  // And it takes members again.
  EXPECT_EQ(pkzip(" saves SG0012.SAV"), 0) << output_;
  EXPECT_EQ(member_names(karvo("SAVES.ZIP")), (std::vector<std::string>{"SG0012.SAV"}));

  // A missing archive: a clear message and still no archive.
  EXPECT_EQ(pkzip(" world TOWN.ZZT -d"), archiver::exit_status::archive_missing);
  EXPECT_NE(output_.find("ZIP file not found: WORLD.ZIP"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(karvo("WORLD.ZIP")));
}

TEST_F(ArchiverDrive, DamagedArchiveChangesNothing) {
  write_file(karvo("SG0001.SAV"), world_content(3));
  fs_.change_directory("C:\\KARVO");
  ASSERT_EQ(pkzip(" saves SG0001.SAV -ex"), 0) << output_;
  std::string damaged = read_file(karvo("SAVES.ZIP"));
  damaged.resize(damaged.size() - 30);  // the central directory cut short
  write_file(karvo("SAVES.ZIP"), damaged);
  fs::remove(karvo("SG0001.SAV"));
  write_file(karvo("NEW.SAV"), "new");

  struct Case {
    const char* what;
    bool unzip;
    const char* tail;
  };
  const Case cases[] = {
      {"delete", false, " saves SG0001.SAV -d"},
      {"add", false, " saves NEW.SAV -m"},
      {"extract", true, " saves"},
  };
  for (const auto& c : cases) {
    int status = c.unzip ? pkunzip(c.tail) : pkzip(c.tail);
    EXPECT_EQ(status, archiver::exit_status::damaged_archive) << c.what << ": " << output_;
    EXPECT_NE(output_.find("SAVES.ZIP is not a usable ZIP file"), std::string::npos) << c.what << ": " << output_;
    EXPECT_EQ(read_file(karvo("SAVES.ZIP")), damaged) << c.what;
    EXPECT_TRUE(fs::exists(karvo("NEW.SAV"))) << c.what;  // -m moved nothing
    EXPECT_FALSE(fs::exists(karvo("SG0001.SAV"))) << c.what;
  }

  // A member whose data is damaged (CRC wrong) is not written, not even in part.
  write_file(karvo("GOOD.ZZT"), world_content(4));
  ASSERT_EQ(pkzip(" world GOOD.ZZT -e0"), 0) << output_;  // stored, so a flipped byte stays readable
  std::string stored = read_file(karvo("WORLD.ZIP"));
  auto at = stored.find("board 4 row 7");
  ASSERT_NE(at, std::string::npos);
  stored[at] = 'B';
  write_file(karvo("WORLD.ZIP"), stored);
  fs::remove(karvo("GOOD.ZZT"));
  EXPECT_NE(pkunzip(" world"), 0);
  EXPECT_NE(output_.find("damaged"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(karvo("GOOD.ZZT")));
  for (const auto& entry : fs::directory_iterator(root_ / "KARVO"))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ArchiverDrive, UnpacksWhatInfoZipWritesInEachForm) {
  // Two members, one that packs and one that does not, so that both
  // storing and deflating occur; each row is another archive of the same.
  std::mt19937 random(3);
  std::string noise(70000, '\0');  // more than one piece of reading
  for (auto& c : noise) c = static_cast<char>(random() & 0xFF);
  const std::map<std::string, std::string> files = {{"TOWN.ZZT", world_content(8)}, {"NOISE.SAV", noise}};
  for (const auto& [name, content] : files) write_file(karvo(name), content);
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string comment;  // given on standard input with -z
  };
  const Case cases[] = {
      {"deflated", {"-9"}, ""},
      {"stored", {"-0"}, ""},
      {"ZIP64 records", {"-fz"}, ""},
      {"an archive comment", {"-9", "-z"}, "a comment holding PK\x05\x06 as bytes\n"},
  };
  for (const auto& c : cases) {
    fs::remove(karvo("C.ZIP"));
    std::vector<std::string> args = {"-q"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"C.ZIP", "TOWN.ZZT", "NOISE.SAV"});
    test_support::RunOptions options;
    options.working_directory = root_ / "KARVO";
    options.input = c.comment;
    ASSERT_EQ(test_support::run("/usr/bin/zip", args, options).exit_status, 0) << c.what;
    for (const auto& [name, content] : files) fs::remove(zzt(name));
    EXPECT_EQ(pkunzip(" C:\\KARVO\\c"), 0) << c.what << ": " << output_;
    for (const auto& [name, content] : files) EXPECT_EQ(read_file(zzt(name)), content) << c.what << " " << name;
  }
  // Written to a pipe: the sizes and CRCs follow each member's data (data
  // descriptors), its local header holding none.
  fs::remove(karvo("C.ZIP"));
  test_support::RunOptions in_karvo;
  in_karvo.working_directory = root_ / "KARVO";
  ASSERT_EQ(test_support::run("/bin/sh", {"-c", "zip -q - TOWN.ZZT NOISE.SAV | cat > C.ZIP"}, in_karvo).exit_status, 0);
  for (const auto& [name, content] : files) fs::remove(zzt(name));
  EXPECT_EQ(pkunzip(" C:\\KARVO\\c"), 0) << output_;
  for (const auto& [name, content] : files) EXPECT_EQ(read_file(zzt(name)), content) << "streamed " << name;
}

TEST_F(ArchiverDrive, RefusesEachKindOfDamagedMember) {
  // One deflated member; each row spoils another part of it. Nothing is
  // written for it and no temporary file stays; the other member comes out.
  write_file(karvo("GOOD.ZZT"), world_content(4));
  write_file(karvo("OTHER.ZZT"), world_content(5));
  fs_.change_directory("C:\\KARVO");
  ASSERT_EQ(pkzip(" world GOOD.ZZT OTHER.ZZT -ex"), 0) << output_;
  fs::remove(karvo("GOOD.ZZT"));
  fs::remove(karvo("OTHER.ZZT"));
  const std::string intact = read_file(karvo("WORLD.ZIP"));
  const std::size_t local = intact.find("PK\x03\x04");
  const std::size_t central = intact.find("PK\x01\x02");
  ASSERT_EQ(local, 0u);
  ASSERT_NE(central, std::string::npos);
  struct Case {
    const char* what;
    std::size_t at;
    char byte;
  };
  const Case cases[] = {
      {"the CRC in the directory", central + 16, '\x5A'},
      {"the size in the directory", central + 24, '\x01'},
      {"the local header's name length", local + 26, '\x01'},
      {"the deflated data", local + 30 + 8 + 40, '\xFF'},
  };
  for (const auto& c : cases) {
    std::string damaged = intact;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ c.byte);
    write_file(karvo("WORLD.ZIP"), damaged);
    EXPECT_EQ(pkunzip(" world"), archiver::exit_status::file_error) << c.what << ": " << output_;
    EXPECT_NE(output_.find("GOOD.ZZT not extracted: "), std::string::npos) << c.what << ": " << output_;
    EXPECT_FALSE(fs::exists(karvo("GOOD.ZZT"))) << c.what;
    EXPECT_EQ(read_file(karvo("OTHER.ZZT")), world_content(5)) << c.what;
    fs::remove(karvo("OTHER.ZZT"));
    for (const auto& entry : fs::directory_iterator(root_ / "KARVO"))
      EXPECT_FALSE(platform::is_replacement_file(entry.path().filename().string())) << c.what << entry.path();
  }
  // The reader looks at no member's local signature: a member whose signature alone is spoiled is found
  // through the header's lengths and comes out whole, its bytes checked
  // against the CRC and size.
  std::string signature_spoiled = intact;
  signature_spoiled[local + 1] = 'X';
  write_file(karvo("WORLD.ZIP"), signature_spoiled);
  EXPECT_EQ(pkunzip(" world"), 0) << output_;
  EXPECT_EQ(read_file(karvo("GOOD.ZZT")), world_content(4));
}

TEST_F(ArchiverDrive, ExtractsByListAndAsksBeforeOverwriting) {
  // Info-ZIP's zip writes the archive: pkunzip reads it.
  write_file(karvo("SG0001.SAV"), "first");
  write_file(karvo("SG0002.SAV"), "second");
  write_file(karvo("SG0003.SAV"), "third");
  ASSERT_EQ(tool("/usr/bin/zip", {"-q", "-9", "SAVES.ZIP", "SG0001.SAV", "SG0002.SAV", "SG0003.SAV"},
                 root_ / "KARVO").exit_status, 0);
  write_file(karvo("forext"), "SG0001.SAV\r\nsg0002.sav\r\nSG0009.SAV\r\n");

  EXPECT_EQ(pkunzip(" C:\\KARVO\\saves @C:\\KARVO\\forext"), archiver::exit_status::warning) << output_;
  EXPECT_EQ(read_file(zzt("SG0001.SAV")), "first");
  EXPECT_EQ(read_file(zzt("SG0002.SAV")), "second");
  EXPECT_FALSE(fs::exists(zzt("SG0003.SAV")));
  EXPECT_NE(output_.find("PKUNZIP: (W18) Warning! file not found: SG0009.SAV"), std::string::npos) << output_;
  // None of the names in the archive: no files found to extract.
  EXPECT_EQ(pkunzip(" C:\\KARVO\\saves SG0009.SAV"), archiver::exit_status::no_files_found) << output_;
  EXPECT_NE(output_.find("PKUNZIP: (W18) Warning! file not found: SG0009.SAV"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(zzt("SG0009.SAV")));

  // Both files exist now: one key answers for one file, and the keys after
  // the answers are left for the program that runs next. The rows run in
  // order on the same files.
  write_file(zzt("SG0001.SAV"), "changed 1");
  write_file(zzt("SG0002.SAV"), "changed 2");
  struct Case {
    const char* what;
    std::string keys;
    bool asks;
    const char* expect_1;
    const char* expect_2;
    const char* keys_left;
  };
  const Case cases[] = {
      {"n, then end of input: both kept", "n", true, "changed 1", "changed 2", ""},
      {"Y then y: both replaced, the menu's next keys untouched", "YyQ\r", true, "first", "second", "Q\r"},
      {"the files hold the members' bytes: no question, no key taken", "Q\r", false, "first", "second", "Q\r"},
  };
  for (const auto& c : cases) {
    pkunzip(" C:\\KARVO\\saves SG0001.SAV SG0002.SAV", c.keys);
    EXPECT_EQ(output_.find("Overwrite SG0001.SAV (y/n)?") != std::string::npos, c.asks) << c.what << ": " << output_;
    EXPECT_EQ(read_file(zzt("SG0001.SAV")), c.expect_1) << c.what;
    EXPECT_EQ(read_file(zzt("SG0002.SAV")), c.expect_2) << c.what;
    EXPECT_EQ(keys_, c.keys_left) << c.what;
  }
}

TEST_F(ArchiverDrive, RefusesMemberNamesOutsideTheCurrentDirectory) {
  const fs::path archive = karvo("EVIL.ZIP");
  platform::ZipPacker packer(9);
  std::vector<platform::ArchiveEntry> entries;
  for (const char* name : {"../evil", "C:\\x", "sub/x", "..", "GOOD.ZZT"})
    entries.push_back({std::nullopt, packer.pack(name, "payload", 0, 0100644)});
  ASSERT_TRUE(platform::write_whole_archive(archive, nullptr, entries));

  EXPECT_EQ(pkunzip(" C:\\KARVO\\evil"), archiver::exit_status::warning) << output_;
  EXPECT_EQ(read_file(zzt("GOOD.ZZT")), "payload");
  for (const char* name : {"../evil", "C:\\x", "sub/x"})
    EXPECT_NE(output_.find(std::string(name) + " names a drive or a directory"), std::string::npos) << output_;
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root_.path()))
    left.push_back(fs::relative(entry.path(), root_.path()).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"KARVO", "KARVO/EVIL.ZIP", "ZZT", "ZZT/GOOD.ZZT"}));
}

TEST_F(ArchiverDrive, RefusesLinksAndNamesHeldTwice) {
  // A link member (Unix mode in the external attributes) and two members of
  // one name as DOS sees it, beside a plain member that comes out.
  const fs::path archive = karvo("HOSTILE.ZIP");
  const std::vector<std::pair<const char*, const char*>> members = {
      {"LINK.ZZT", "/etc/passwd"}, {"TWICE.ZZT", "first"}, {"twice.zzt", "second"},
      {"THRICE.SAV", "one"},       {"THRICF.SAV", "two"},  {"GOOD.ZZT", "payload"}};
  platform::ZipPacker packer(9);
  std::vector<platform::ArchiveEntry> entries;
  for (const auto& [name, data] : members)
    entries.push_back({std::nullopt, packer.pack(name, data, 0, std::string(name) == "LINK.ZZT" ? 0120777 : 0100644)});
  ASSERT_TRUE(platform::write_whole_archive(archive, nullptr, entries));
  // THRICF becomes THRICE in both headers: the same name, byte for byte.
  std::string bytes = read_file(archive);
  for (std::size_t at; (at = bytes.find("THRICF.SAV")) != std::string::npos;) bytes[at + 5] = 'E';
  write_file(archive, bytes);

  struct Case {
    const char* what;
    const char* tail;
  };
  const Case cases[] = {{"every member", " C:\\KARVO\\hostile"},
                        {"by name", " C:\\KARVO\\hostile LINK.ZZT TWICE.ZZT THRICE.SAV GOOD.ZZT"},
                        {"by pattern", " C:\\KARVO\\hostile *.*"}};
  for (const auto& c : cases) {
    for (const auto& entry : fs::directory_iterator(root_ / "ZZT")) fs::remove(entry.path());
    EXPECT_EQ(pkunzip(c.tail), archiver::exit_status::warning) << c.what << ": " << output_;
    EXPECT_NE(output_.find("LINK.ZZT is a link; not extracted."), std::string::npos) << c.what << ": " << output_;
    for (const char* name : {"TWICE.ZZT", "twice.zzt", "THRICE.SAV"})
      EXPECT_NE(output_.find(std::string(name) + " is in the archive more than once; not extracted."),
                std::string::npos)
          << c.what << ": " << output_;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root_ / "ZZT")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"GOOD.ZZT"}) << c.what;
    EXPECT_EQ(read_file(zzt("GOOD.ZZT")), "payload");
  }
}

TEST_F(ArchiverDrive, DamageInTheDirectoryStopsTheRunBeforeAnythingIsWritten) {
  // Three members; each row flips bits in the directory after the first
  // member's entry, or in the end record: nothing is written, not even the
  // first member.
  for (const char* name : {"ONE.ZZT", "TWO.ZZT", "THREE.ZZT"}) write_file(karvo(name), world_content(name[1]));
  fs_.change_directory("C:\\KARVO");
  ASSERT_EQ(pkzip(" world ONE.ZZT TWO.ZZT THREE.ZZT -ex"), 0) << output_;
  const std::string intact = read_file(karvo("WORLD.ZIP"));
  const std::size_t second = intact.find("PK\x01\x02", intact.find("PK\x01\x02") + 4);
  const std::size_t end = intact.rfind("PK\x05\x06");
  ASSERT_NE(second, std::string::npos);
  struct Case {
    const char* what;
    std::size_t at;
    char byte;
  };
  const Case cases[] = {
      {"the second entry's signature", second + 1, '\x13'},
      {"the second entry's name length", second + 29, '\x30'},
      {"the third entry's local header offset", intact.rfind("PK\x01\x02") + 45, '\x7F'},
      {"the end record's member count", end + 10, '\x07'},
      {"the end record's directory offset", end + 17, '\x02'},
  };
  fs_.change_directory("C:\\ZZT");
  for (const auto& c : cases) {
    std::string damaged = intact;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ c.byte);
    write_file(karvo("WORLD.ZIP"), damaged);
    for (const char* tail : {" C:\\KARVO\\world", " C:\\KARVO\\world ONE.ZZT"}) {
      EXPECT_EQ(pkunzip(tail), archiver::exit_status::damaged_archive) << c.what << ": " << output_;
      EXPECT_NE(output_.find("WORLD.ZIP is not a usable ZIP file: "), std::string::npos) << c.what << ": " << output_;
      EXPECT_TRUE(fs::is_empty(root_ / "ZZT")) << c.what;
    }
  }
}

TEST_F(ArchiverDrive, WhatStandsUnderAMembersNameIsReplacedNeverWrittenThrough) {
  // Whatever is in the current directory under the member's name: a
  // directory stays; a link is replaced by the member (with -o), and what
  // it led to is left as it was; a link leading off the drive is refused.
  write_file(karvo("GOOD.ZZT"), world_content(4));
  fs_.change_directory("C:\\KARVO");
  ASSERT_EQ(pkzip(" world GOOD.ZZT -ex"), 0) << output_;
  fs_.change_directory("C:\\ZZT");
  test_support::TempDir elsewhere;
  write_file(karvo("OTHER.ZZT"), "not to be touched");
  write_file(elsewhere / "outside.zzt", "not to be touched");
  fs::create_directories(karvo("FOLDER"));
  struct Case {
    const char* what;
    fs::path leads_to;  // empty: a directory of that name
    const char* warning;
  };
  const Case cases[] = {
      {"a directory", {}, "GOOD.ZZT is a directory; not extracted."},
      {"a link to a directory", karvo("FOLDER"), "GOOD.ZZT is a directory; not extracted."},
      {"a link to a file", karvo("OTHER.ZZT"), nullptr},
      {"a link leading nowhere", karvo("GONE.ZZT"), nullptr},
      {"a link off the drive", elsewhere / "outside.zzt", "GOOD.ZZT is no valid DOS file name (Permission denied)"},
  };
  for (const auto& c : cases) {
    fs::remove_all(zzt("GOOD.ZZT"));
    if (c.leads_to.empty())
      fs::create_directories(zzt("GOOD.ZZT"));
    else
      fs::create_symlink(c.leads_to, zzt("GOOD.ZZT"));
    const int status = pkunzip(" C:\\KARVO\\world -o");
    if (c.warning) {
      EXPECT_EQ(status, archiver::exit_status::warning) << c.what << ": " << output_;
      EXPECT_NE(output_.find(c.warning), std::string::npos) << c.what << ": " << output_;
    } else {
      EXPECT_EQ(status, archiver::exit_status::ok) << c.what << ": " << output_;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(zzt("GOOD.ZZT")))) << c.what;
      EXPECT_EQ(read_file(zzt("GOOD.ZZT")), world_content(4)) << c.what;
    }
    EXPECT_EQ(read_file(karvo("OTHER.ZZT")), "not to be touched") << c.what;
    EXPECT_EQ(read_file(elsewhere / "outside.zzt"), "not to be touched") << c.what;
    EXPECT_TRUE(fs::is_empty(karvo("FOLDER"))) << c.what;
    EXPECT_FALSE(fs::exists(karvo("GONE.ZZT"))) << c.what;
  }
}

// Random bytes changed in the directory and in the members: PKUNZIP never
// leaves a file that is not a member's bytes, nor a temporary file.
TEST_F(ArchiverDrive, FuzzedArchivesNeverLeaveAWrongFile) {
  std::set<std::string> contents;
  for (const char* name : {"ONE.ZZT", "TWO.SAV", "THREE.ZZT"}) {
    write_file(karvo(name), world_content(name[1]));
    contents.insert(world_content(name[1]));
  }
  fs_.change_directory("C:\\KARVO");
  ASSERT_EQ(pkzip(" world ONE.ZZT TWO.SAV -ex"), 0) << output_;
  ASSERT_EQ(pkzip(" world THREE.ZZT -e0"), 0) << output_;  // one stored member
  fs_.change_directory("C:\\ZZT");
  const std::string intact = read_file(karvo("WORLD.ZIP"));
  const std::size_t directory = intact.find("PK\x01\x02");
  std::mt19937 random(99);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0, written = 0;
  for (; runs < 600 && std::chrono::steady_clock::now() < deadline; ++runs) {
    std::string bytes = intact;
    for (int i = 1 + static_cast<int>(random() % 3); i > 0; --i) {
      const std::size_t from = (random() & 1) ? directory : 0;
      bytes[from + random() % (bytes.size() - from)] = static_cast<char>(random() & 0xFF);
    }
    write_file(karvo("WORLD.ZIP"), bytes);
    pkunzip(" C:\\KARVO\\world -o");
    for (const auto& entry : fs::directory_iterator(root_ / "ZZT")) {
      ASSERT_EQ(contents.count(read_file(entry.path())), 1u) << "run " << runs << ": " << entry.path() << output_;
      fs::remove(entry.path());
      ++written;
    }
  }
  EXPECT_GT(written, 0);
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root_.path()))
    left.push_back(fs::relative(entry.path(), root_.path()).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"KARVO", "KARVO/.WORLD.ZIP.karvo-undo", "KARVO/ONE.ZZT",
                                            "KARVO/THREE.ZZT", "KARVO/TWO.SAV", "KARVO/WORLD.ZIP", "ZZT"}));
  std::printf("%d fuzzed archives, %d files written\n", runs, written);
}

// The built programs, run as the command shell runs them: DOS drive in the
// environment, working directory inside it, the answer on standard input.
TEST_F(ArchiverDrive, BuiltProgramsRoundTrip) {
  const auto pkzip_exe = test_support::bin_dir() / "pkzip";
  const auto pkunzip_exe = test_support::bin_dir() / "pkunzip";
  if (!fs::exists(pkzip_exe) || !fs::exists(pkunzip_exe)) GTEST_SKIP() << "programs not built";
  write_file(zzt("TOWN.ZZT"), world_content(5));
  write_file(zzt("CITY.ZZT"), world_content(6));
  write_file(karvo("zztzip"), "TOWN.ZZT\r\nCITY.ZZT\r\n");
  test_support::RunOptions options;
  options.working_directory = root_ / "ZZT";
  options.environment = {{"KARVO_DRIVE_C", root_.path().string()}};
  options.unset = {"KARVO_COMMAND_TAIL"};

  auto packed = test_support::run(pkzip_exe, {"C:\\KARVO\\world", "@C:\\KARVO\\zztzip", "-m", "-ex"}, options);
  EXPECT_EQ(packed.exit_status, 0) << packed.output << packed.errors;
  EXPECT_FALSE(fs::exists(zzt("TOWN.ZZT")));
  EXPECT_EQ(tool("/usr/bin/unzip", {"-tq", karvo("WORLD.ZIP").string()}).exit_status, 0);

  auto first = test_support::run(pkunzip_exe, {"C:\\KARVO\\world", "TOWN.ZZT"}, options);
  EXPECT_EQ(first.exit_status, 0) << first.output << first.errors;
  EXPECT_EQ(read_file(zzt("TOWN.ZZT")), world_content(5));

  write_file(zzt("TOWN.ZZT"), "mine");
  options.input = "n\r\n";
  auto kept = test_support::run(pkunzip_exe, {"C:\\KARVO\\world", "TOWN.ZZT"}, options);
  // The answer is one key, shown after the question, and the line ends.
  EXPECT_NE(kept.output.find("Overwrite TOWN.ZZT (y/n)? n\r\n  Skipping: TOWN.ZZT"), std::string::npos)
      << kept.output << kept.errors;
  EXPECT_EQ(read_file(zzt("TOWN.ZZT")), "mine");
  options.input = "y\r\n";
  auto replaced = test_support::run(pkunzip_exe, {"C:\\KARVO\\world", "TOWN.ZZT"}, options);
  EXPECT_EQ(replaced.exit_status, 0) << replaced.output << replaced.errors;
  EXPECT_EQ(read_file(zzt("TOWN.ZZT")), world_content(5));
}

}  // namespace

namespace {

// What killed runs leave: the new files of replacements (a new archive, an
// undo record, a member being unpacked), named for their makers. The next
// run in that folder removes those whose maker is gone, and nothing else.
TEST_F(ArchiverDrive, TheNextRunRemovesWhatKilledRunsLeft) {
  const auto pkzip_exe = test_support::bin_dir() / "pkzip";
  const auto pkunzip_exe = test_support::bin_dir() / "pkunzip";
  if (!fs::exists(pkzip_exe) || !fs::exists(pkunzip_exe)) GTEST_SKIP() << "programs not built";
  test_support::RunOptions options;
  options.environment = {{"KARVO_DRIVE_C", root_.path().string()}};
  options.unset = {"KARVO_COMMAND_TAIL"};
  options.working_directory = root_ / "ZZT";
  // The names the writer itself gives, so that a change to the naming that
  // the clean-up does not follow fails here: a child begins a replacement
  // beside `target` and ends at once.
  auto left_by_a_killed_run = [&](const fs::path& target) {
    const pid_t maker = ::fork();
    if (maker == 0) {
      platform::HostFileReplacement replacement;
      ::_exit(replacement.begin(target) && replacement.write("half", 4) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(maker, &status, 0), maker);
    EXPECT_EQ(status, 0);
    for (const auto& entry : fs::directory_iterator(target.parent_path()))
      if (platform::is_replacement_file(entry.path().filename().string())) return entry.path();
    return fs::path();
  };
  const fs::path in_karvo = left_by_a_killed_run(karvo("WORLD.ZIP"));
  const fs::path in_zzt = left_by_a_killed_run(zzt("TOWN.ZZT"));
  ASSERT_FALSE(in_karvo.empty() || in_zzt.empty());
  // A maker at work (this process), and names of no writer, however close.
  const std::string at_work = ".karvo-" + std::to_string(::getpid()) + "-999.new";
  const std::vector<std::string> kept = {at_work, "WORLD.ZIP.a1B2c3", ".TOWN.ZZT.12345-0.tmp", ".TOWN.ZZT.tmp",
                                         ".karvo-12x-0.new"};
  for (const auto& name : kept) {
    write_file(karvo(name), "mine");
    write_file(zzt(name), "mine");
  }
  write_file(zzt("TOWN.ZZT"), world_content(1));

  EXPECT_EQ(test_support::run(pkzip_exe, {"C:\\KARVO\\world", "TOWN.ZZT"}, options).exit_status, 0);
  EXPECT_FALSE(fs::exists(in_karvo));
  EXPECT_EQ(test_support::run(pkunzip_exe, {"-o", "C:\\KARVO\\world", "TOWN.ZZT"}, options).exit_status, 0);
  EXPECT_FALSE(fs::exists(in_zzt));
  for (const auto& name : kept) {
    EXPECT_EQ(read_file(karvo(name)), "mine") << name;
    EXPECT_EQ(read_file(zzt(name)), "mine") << name;
  }
  EXPECT_EQ(read_file(zzt("TOWN.ZZT")), world_content(1));
}

}  // namespace
