// The archives PKZIP writes, by every path it writes them, against other
// programs' readers (Info-ZIP's unzip -t and zip -T, Python's zipfile),
// and what Info-ZIP writes of the same files against PKUNZIP; then the
// writer and the reader driven through random member sets and cuts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "platform/file_system.h"
#include "platform/zip_reader.h"
#include "platform/zip_undo.h"
#include "programs/archiver/archiver.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

namespace {

using Contents = std::map<std::string, std::string>;  // member name -> bytes

std::string board(int seed, int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += "board " + std::to_string(seed) + " row " + std::to_string(i % 25) + "\n";
  return s;
}

std::string noise(std::mt19937& random, std::size_t n) {
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

// Every regular file in `folder` by name.
Contents files_in(const fs::path& folder) {
  Contents found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) found[entry.path().filename().string()] = read_file(entry.path());
  return found;
}

// Every member, read whole by platform's reader; a damaged one fails.
Contents members_of(const platform::ZipReader& reader) {
  Contents found;
  for (const auto& m : reader.members()) found[m.name] = reader.read(m);
  return found;
}

// Leaves an append from `before` to `after` as a killed PKZIP leaves it for
// the next run: the bytes from `offset` on as they were before kept in the
// undo record by a maker that is gone (a child that writes it and ends),
// whatever the archive holds from there.
void leave_interrupted_append(const fs::path& archive, const std::string& before, const std::string& after,
                              std::uint64_t offset) {
  const pid_t maker = ::fork();
  if (maker == 0) {
    platform::UndoRecord record;
    ::_exit(record.begin(archive) && record.keep(before.size(), offset, before.substr(offset), after.substr(offset))
                ? 0
                : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(maker, &status, 0), maker);
  ASSERT_EQ(status, 0);
}

class ArchiveFormat : public ::testing::Test {
 protected:
  ArchiveFormat() {
    for (const char* folder : {"ZZT", "KARVO", "OUT"}) fs::create_directories(root_ / folder);
  }
  fs::path archive() const { return root_ / "KARVO" / "WORLD.ZIP"; }
  fs::path zzt(const std::string& name) const { return root_ / "ZZT" / name; }

  test_support::RunResult pkzip(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "C:\\KARVO\\world");
    return test_support::run(test_support::bin_dir() / "pkzip", arguments, options());
  }
  test_support::RunOptions options() const {
    test_support::RunOptions o;
    o.working_directory = root_ / "ZZT";
    o.environment = {{"KARVO_DRIVE_C", root_.path().string()}};
    o.unset = {"KARVO_COMMAND_TAIL"};
    return o;
  }
  void clear(const fs::path& folder) const {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  }
  // The archive holds `held` for every reader: Info-ZIP's test of it and of
  // its structure, Python's zipfile read whole, and PKUNZIP; and the archive
  // Info-ZIP's zip writes of the same files reads whole with PKUNZIP.
  void expect_every_reader_reads(const Contents& held, const std::string& step) {
    SCOPED_TRACE(step);
    const auto unzip = test_support::run("/usr/bin/unzip", {"-t", archive().string()});
    EXPECT_EQ(unzip.exit_status, 0) << unzip.output << unzip.errors;
    const auto zip = test_support::run("/usr/bin/zip", {"-T", archive().string()});
    EXPECT_EQ(zip.exit_status, 0) << zip.output << zip.errors;
    clear(root_ / "OUT");
    const auto python = test_support::run(
        "/usr/bin/python3",
        {"-c",
         "import os, sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1]) as z:\n"
         "    assert z.testzip() is None\n"
         "    for m in z.infolist():\n"
         "        open(os.path.join(sys.argv[2], m.filename), 'wb').write(z.read(m))\n",
         archive().string(), (root_ / "OUT").string()});
    EXPECT_EQ(python.exit_status, 0) << python.output << python.errors;
    EXPECT_EQ(files_in(root_ / "OUT"), held);
    EXPECT_EQ(members_of(platform::ZipReader::open(archive())), held);

    clear(root_ / "OUT");
    for (const auto& [name, bytes] : held) write_file(root_ / "OUT" / name, bytes);
    fs::remove(root_ / "KARVO" / "INFOZIP.ZIP");
    std::vector<std::string> arguments = {"-q", "-9", (root_ / "KARVO" / "INFOZIP.ZIP").string()};
    for (const auto& [name, bytes] : held) arguments.push_back(name);
    test_support::RunOptions in_out;
    in_out.working_directory = root_ / "OUT";
    ASSERT_EQ(test_support::run("/usr/bin/zip", arguments, in_out).exit_status, 0);
    clear(root_ / "OUT");
    auto o = options();
    o.working_directory = root_ / "OUT";
    const auto unpacked =
        test_support::run(test_support::bin_dir() / "pkunzip", {"C:\\KARVO\\infozip"}, o);
    EXPECT_EQ(unpacked.exit_status, 0) << unpacked.output;
    EXPECT_EQ(files_in(root_ / "OUT"), held);
  }

  test_support::TempDir root_;
};

TEST_F(ArchiveFormat, EveryPathWritesAnArchiveThatEveryReaderReadsWhole) {
  for (const char* tool : {"/usr/bin/unzip", "/usr/bin/zip", "/usr/bin/python3"})
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed";
  std::mt19937 random(26);
  Contents held;
  auto put = [&](const std::string& name, const std::string& bytes) {
    write_file(zzt(name), bytes);
    held[name] = bytes;
  };
  auto run = [&](const std::vector<std::string>& arguments) {
    const auto result = pkzip(arguments);
    ASSERT_EQ(result.exit_status, 0) << result.output;
  };

  put("TOWN.ZZT", board(1, 400));
  put("NOISE.SAV", noise(random, 5000));  // packs to nothing: stored
  put("EMPTY.ZZT", "");
  run({"TOWN.ZZT", "NOISE.SAV", "EMPTY.ZZT", "-ex"});
  expect_every_reader_reads(held, "new");

  put("CITY.ZZT", board(2, 300));
  run({"CITY.ZZT"});
  expect_every_reader_reads(held, "appended");

  put("CAVE.ZZT", board(3, 200));
  put("SG0001.SAV", board(4, 100));
  run({"CAVE.ZZT", "SG0001.SAV", "-m", "-ex"});
  EXPECT_FALSE(fs::exists(zzt("CAVE.ZZT")) || fs::exists(zzt("SG0001.SAV")));
  expect_every_reader_reads(held, "appended with -m -ex");

  put("TOWN.ZZT", board(5, 50));
  run({"TOWN.ZZT"});
  expect_every_reader_reads(held, "replaced");

  put("NOISE.SAV", noise(random, 300));
  put("HILL.ZZT", board(6, 80));
  run({"NOISE.SAV", "HILL.ZZT", "-m", "-ex"});
  expect_every_reader_reads(held, "replaced and added with -m -ex");

  held.erase("CITY.ZZT");
  run({"CITY.ZZT", "-d"});
  expect_every_reader_reads(held, "deleted");

  // An append cut short halfway through its new end: the next run puts the
  // archive back and adds its own file to the old one.
  const std::string before = read_file(archive());
  const std::uint64_t directory = platform::ZipReader::open(archive()).layout().directory_start;
  write_file(zzt("LOST.ZZT"), board(7, 90));
  run({"LOST.ZZT"});
  const std::string after = read_file(archive());
  write_file(archive(), after.substr(0, directory + (after.size() - directory) / 2));
  leave_interrupted_append(archive(), before, after, directory);
  put("LAKE.ZZT", board(8, 120));
  run({"LAKE.ZZT", "-ex"});
  EXPECT_TRUE(platform::undo_record_is_empty(archive()));
  expect_every_reader_reads(held, "appended after an undone append");
}

// The undo record's file keeps its length when emptied, so that a record
// is written over what an earlier, longer one left: an emptied record is
// empty whatever follows its first bytes, and a live one is read by its own
// length, not the file's.
TEST_F(ArchiveFormat, AnUndoRecordIsReadByItsOwnLengthOverWhatALongerOneLeft) {
  auto add = [&](const std::string& name, const std::string& bytes) {
    write_file(zzt(name), bytes);
    const auto result = pkzip({name});
    ASSERT_EQ(result.exit_status, 0) << result.output;
  };
  add("TOWN.ZZT", board(1, 400));
  const fs::path record = platform::undo_record_path(archive());
  // Emptied (its mark zeroed) after a record of 20 KB, the rest left.
  std::mt19937 random(7);
  write_file(record, std::string(8, '\0') + noise(random, 20000));
  EXPECT_TRUE(platform::undo_record_is_empty(archive()));

  add("CITY.ZZT", board(2, 300));
  EXPECT_TRUE(platform::undo_record_is_empty(archive()));
  EXPECT_EQ(fs::file_size(record), 20008u);  // written in place, not cut

  // A shorter record of an append cut short, over the long one: undone.
  const std::string before = read_file(archive());
  const std::uint64_t directory = platform::ZipReader::open(archive()).layout().directory_start;
  add("CAVE.ZZT", board(3, 200));
  const std::string after = read_file(archive());
  write_file(archive(), after.substr(0, directory + (after.size() - directory) / 2));
  leave_interrupted_append(archive(), before, after, directory);
  const Contents held = {{"TOWN.ZZT", board(1, 400)}, {"CITY.ZZT", board(2, 300)}};
  EXPECT_EQ(members_of(platform::ZipReader::open(archive())), held);
  EXPECT_EQ(read_file(archive()), before);
  EXPECT_TRUE(platform::undo_record_is_empty(archive()));
}

// Random member sets added, replaced and deleted through PKZIP, each
// archive read back whole; each append also cut at a random byte of its new
// end under an undo record, which the next reader must turn back into the
// archive before it (or, written whole, leave as it is); and each archive cut short or with a stretch lost
// gives no member bytes that are not the member's.
TEST_F(ArchiveFormat, RandomMemberSetsAndCutsNeverGiveWrongBytes) {
  platform::FileSystem fs({{'C', root_.path()}}, 'C');
  fs.change_directory("C:\\ZZT");
  archiver::Console console;
  std::string said;
  console.write = [&](std::string_view text) { said += text; };
  console.read_key = [] { return std::optional<char>(); };
  std::mt19937 random(2026);
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'P'; ++c) names.push_back(std::string(1, c) + (c % 2 ? ".ZZT" : ".SAV"));
  auto content = [&] {
    switch (random() % 4) {
      case 0: return std::string();
      case 1: return noise(random, random() % 3000);
      default: return board(static_cast<int>(random() % 100), static_cast<int>(random() % 500));
    }
  };
  Contents held;
  int appends = 0, cut_reads = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string tail = " C:\\KARVO\\world";
    // New names only (an append in place), any names (a rewrite when one
    // is held), or deleting.
    const unsigned mode = held.empty() ? 0 : random() % 3;
    const bool deleting = mode == 2;
    bool all_new = true;
    Contents next = held;
    for (const auto& name : names) {
      if (random() % 4 != 0 || (mode == 0 && held.count(name))) continue;
      if (deleting) {
        if (!held.count(name)) continue;
        next.erase(name);
      } else {
        next[name] = content();
        write_file(zzt(name), next[name]);
        all_new = all_new && !held.count(name);
      }
      tail += " " + name;
    }
    if (next == held && !deleting) continue;
    if (deleting && next.size() == held.size()) continue;
    if (deleting) tail += " -d";
    if (random() % 2) tail += " -ex";
    const std::string before = fs::exists(archive()) ? read_file(archive()) : std::string();
    said.clear();
    ASSERT_EQ(archiver::pkzip_main(tail, fs, console), 0) << said;
    const std::string after = read_file(archive());
    EXPECT_EQ(members_of(platform::ZipReader::open(archive())), next);

    if (!deleting && all_new && !before.empty()) {
      // Cut while writing the new end: the old bytes up to some point
      // overwritten, the rest as they were (or the file longer already).
      ++appends;
      const std::uint64_t start = platform::ZipReader::from_bytes(before).layout().directory_start;
      const std::size_t written = start + random() % (after.size() - start + 1);
      std::string cut = after.substr(0, written);
      if (written < before.size()) cut += before.substr(written);
      write_file(archive(), cut);
      leave_interrupted_append(archive(), before, after, start);
      EXPECT_EQ(members_of(platform::ZipReader::open(archive())), cut == after ? next : held);
      EXPECT_EQ(read_file(archive()), cut == after ? after : before);
      EXPECT_TRUE(platform::undo_record_is_empty(archive()));
      write_file(archive(), after);
    }
    held = next;
    for (int k = 0; k < 4; ++k) {
      // Cut short, or a stretch lost (zeros, as a write that never reached
      // the disk leaves).
      std::string cut = after.substr(0, random() % after.size());
      if (k % 2) {
        cut = after;
        const std::size_t from = random() % cut.size();
        std::fill_n(cut.begin() + static_cast<long>(from), std::min<std::size_t>(random() % 64 + 1, cut.size() - from), '\0');
      }
      try {
        const auto reader = platform::ZipReader::from_bytes(cut);
        for (const auto& m : reader.members()) {
          try {
            ASSERT_EQ(reader.read(m), held.at(m.name));
            ++cut_reads;
          } catch (const platform::ZipError&) {
          }
        }
      } catch (const platform::ZipError&) {
      }
    }
  }
  EXPECT_GT(appends, 5);
  std::printf("%d appends cut, %d members read whole out of archives cut short\n", appends, cut_reads);
}

}  // namespace
