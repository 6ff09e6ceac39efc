// The ZIP reader over archives built byte for byte here (so that each
// field can be spoiled on purpose) and over what Info-ZIP's zip writes.
#include "platform/zip_reader.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <libdeflate.h>

#include <chrono>
#include <optional>
#include <random>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using platform::ZipError;
using platform::ZipMember;
using platform::ZipReader;
using test_support::read_file;
using test_support::write_file;

namespace {

// Low byte first, as ZIP stores its numbers: 0x5A21 is written as 21 5A. Bits above the sixteenth
// are dropped.
void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// Overwrites four bytes in place, low byte first, so nothing after them moves. The caller must see
// to it that at + 3 is inside the string.
void set32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Raw deflate data, with no zlib or gzip wrapper, is what ZIP's method 8 holds. The buffer is made
// for the worst case and then cut to the length that was written.
std::string deflate_raw(const std::string& data) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(9);
  std::string out(libdeflate_deflate_compress_bound(compressor, data.size()), '\0');
  out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

// A ZIP file made field by field; the offsets of each member's local
// header and central entry are kept so that tests can spoil them.
struct Built {
  std::string bytes;
  std::vector<std::size_t> local;
  // Counted from the start of the directory while the archive is being built, and from the start
  // of bytes once build_zip has returned.
  std::vector<std::size_t> central;
  std::size_t end_record = 0;
};

struct PlannedMember {
  std::string name;
  std::string data;
  bool deflated = true;
  // The octal mode holds the file type as well: 0100644 is a regular file, 0120777 a symbolic
  // link, 040755 a directory.
  std::uint32_t unix_mode = 0100644;  // in the external attributes, made on Unix
};

// Local headers and data go straight into bytes while the central entries gather in directory,
// which is appended after the last member because its offset is known only then. No extra fields
// or comments are written, so a central entry is 46 bytes and its name, and the end record is 22
// bytes. The tests that spoil fields count on these lengths.
Built build_zip(const std::vector<PlannedMember>& members) {
  Built b;
  std::string directory;
  for (const auto& m : members) {
    const std::string packed = m.deflated ? deflate_raw(m.data) : m.data;
    // The CRC is taken over the data before packing, so it is the same for a stored and a deflated
    // member.
    const auto crc = static_cast<std::uint32_t>(libdeflate_crc32(0, m.data.data(), m.data.size()));
    b.local.push_back(b.bytes.size());
    std::string& l = b.bytes;
    const auto local_at = static_cast<std::uint32_t>(l.size());
    l += "PK\x03\x04";
    put16(l, 20);
    put16(l, 0);
    put16(l, m.deflated ? 8 : 0);
    // DOS time keeps the hour from bit 11 up: 12 << 11 is 0x6000. The date below is (2025 - 1980)
    // << 9 | 1 << 5 | 1, which is 0x5A21.
    put16(l, 0x6000);  // 12:00
    put16(l, 0x5A21);  // 2025-01-01
    put32(l, crc);
    put32(l, static_cast<std::uint32_t>(packed.size()));
    put32(l, static_cast<std::uint32_t>(m.data.size()));
    put16(l, static_cast<unsigned>(m.name.size()));
    put16(l, 0);
    l += m.name;
    l += packed;

    b.central.push_back(directory.size());  // made absolute below
    std::string& c = directory;
    c += "PK\x01\x02";
    // The high byte, 3, stands for Unix and gives the mode in the external attributes its meaning;
    // the low byte is version 2.0 of the format.
    put16(c, 0x0300 | 20);  // made on Unix
    put16(c, 20);
    put16(c, 0);
    put16(c, m.deflated ? 8 : 0);
    put16(c, 0x6000);
    put16(c, 0x5A21);
    put32(c, crc);
    put32(c, static_cast<std::uint32_t>(packed.size()));
    put32(c, static_cast<std::uint32_t>(m.data.size()));
    put16(c, static_cast<unsigned>(m.name.size()));
    // Four empty fields in the format's order: extra field length, comment length, disk number,
    // internal attributes.
    put16(c, 0);
    put16(c, 0);
    put16(c, 0);
    put16(c, 0);
    // The Unix mode sits in the upper half of the external attributes.
    put32(c, m.unix_mode << 16);
    put32(c, local_at);
    c += m.name;
  }
  const auto directory_at = static_cast<std::uint32_t>(b.bytes.size());
  for (auto& at : b.central) at += directory_at;
  b.bytes += directory;
  b.end_record = b.bytes.size();
  b.bytes += "PK\x05\x06";
  put16(b.bytes, 0);
  put16(b.bytes, 0);
  // The count on this disk and the count in total. Tests that change the number of members change
  // both, so that the two still agree.
  put16(b.bytes, static_cast<unsigned>(members.size()));
  put16(b.bytes, static_cast<unsigned>(members.size()));
  put32(b.bytes, static_cast<std::uint32_t>(directory.size()));
  put32(b.bytes, directory_at);
  put16(b.bytes, 0);
  return b;
}

// The rows repeat after 25 lines, so the text deflates well. With a one-digit seed 25 rows take
// 365 bytes, and the usual 300 lines come to 4380.
std::string board(int seed, int lines = 300) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += "board " + std::to_string(seed) + " row " + std::to_string(i % 25) + "\n";
  return s;
}

// Bytes that hardly deflate, and the same ones for the same seed, as the generator's sequence is
// fixed by the standard.
std::string noise(int seed, std::size_t n) {
  std::mt19937 random(static_cast<unsigned>(seed));
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(random() & 0xFF);
  return s;
}

// Gives the message of the ZipError, or an empty string when the archive opens. An exception of
// another type passes through and fails the test.
std::string error_of_open(const std::string& bytes) {
  try {
    ZipReader::from_bytes(bytes);
  } catch (const ZipError& e) {
    return e.what();
  }
  return {};
}

std::string error_of_read(const ZipReader& reader, const ZipMember& member) {
  try {
    reader.read(member);
  } catch (const ZipError& e) {
    return e.what();
  }
  return {};
}

TEST(ZipReader, ReadsStoredAndDeflatedMembersAndFindsNamesCaseBlind) {
  const std::vector<PlannedMember> planned = {
      {"TOWN.ZZT", board(1), true},
      {"NOISE.SAV", noise(2, 150000), false},  // stored, more than one piece
      {"big.zzt", board(3, 9000), true},       // deflated, more than one piece out
  };
  const Built b = build_zip(planned);
  test_support::TempDir dir;
  write_file(dir / "A.ZIP", b.bytes);
  const ZipReader reader = ZipReader::open(dir / "A.ZIP");
  ASSERT_EQ(reader.members().size(), planned.size());
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const ZipMember& m = reader.members()[i];
    EXPECT_EQ(m.index, i);
    EXPECT_EQ(m.name, planned[i].name);
    EXPECT_EQ(m.size, planned[i].data.size());
    EXPECT_EQ(m.method, planned[i].deflated ? 8 : 0);
    EXPECT_FALSE(m.is_link);
    EXPECT_EQ(reader.read(m), planned[i].data) << m.name;
    EXPECT_FALSE(reader.is_duplicate(m));
  }
  const auto found = reader.find("Big.ZZT");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].index, 2u);
  EXPECT_TRUE(reader.find("BIG.ZZ").empty());
  // A DOS stamp has no time zone, so modified() is expected to read it as local time: the hour
  // comes back as 12 wherever the test runs.
  std::tm t{};
  const std::time_t stamp = reader.members()[0].modified();
  localtime_r(&stamp, &t);
  EXPECT_EQ((std::vector<int>{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour}),
            (std::vector<int>{2025, 1, 1, 12}));
  EXPECT_THROW(reader.read(found[0], 1000), ZipError);  // larger than the caller allows
  // An empty archive: the 22-byte end record alone.
  EXPECT_EQ(ZipReader::from_bytes(build_zip({}).bytes).member_count(), 0u);
}

TEST(ZipReader, ReadsWhatInfoZipWritesInEachForm) {
  test_support::TempDir dir;
  const std::string town = board(8), bytes = noise(9, 70000);
  write_file(dir / "TOWN.ZZT", town);
  write_file(dir / "NOISE.SAV", bytes);
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string comment;
  };
  const Case cases[] = {
      {"deflated", {"-9"}, ""},
      {"stored", {"-0"}, ""},
      {"ZIP64 records", {"-fz"}, ""},
      {"a comment holding the end record's signature", {"-9", "-z"}, "see PK\x05\x06 here\n"},
  };
  for (const auto& c : cases) {
    // zip would update an archive that is already there, so the members of one case could linger
    // in the next.
    fs::remove(dir / "C.ZIP");
    std::vector<std::string> args = {"-q", "-X"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"C.ZIP", "TOWN.ZZT", "NOISE.SAV"});
    test_support::RunOptions options;
    options.working_directory = dir.path();
    // With -z zip reads the archive's comment from its standard input. The other cases give it
    // empty input.
    options.input = c.comment;
    ASSERT_EQ(test_support::run("/usr/bin/zip", args, options).exit_status, 0) << c.what;
    const ZipReader reader = ZipReader::open(dir / "C.ZIP");
    ASSERT_EQ(reader.member_count(), 2u) << c.what;
    EXPECT_EQ(reader.read(reader.find("town.zzt").at(0)), town) << c.what;
    EXPECT_EQ(reader.read(reader.find("NOISE.SAV").at(0)), bytes) << c.what;
  }
}

TEST(ZipReader, RefusesADamagedEndRecordOrCentralDirectoryAtOpening) {
  const Built b = build_zip({{"ONE.ZZT", board(1)}, {"TWO.ZZT", board(2)}});
  const std::size_t end = b.end_record, second = b.central[1];
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
  };
  // In the end record the counts are at 8 and 10, the directory's size at 12, its offset at 16 and
  // the comment length at 20. In a central entry the size is at 24, the name length at 28 and the
  // local header's offset at 42. Setting the high byte of the name length to 0x40 turns 7 into
  // 16391, far past the directory.
  const Case cases[] = {
      {"cut short by 30 bytes", [](std::string& s) { s.resize(s.size() - 30); }},
      {"no end record at all", [](std::string& s) { s.resize(s.size() - 22); }},
      {"an empty file", [](std::string& s) { s.clear(); }},
      {"the end record's comment length", [&](std::string& s) { s[end + 20] = 5; }},
      {"more members counted than there are", [&](std::string& s) { s[end + 8] = s[end + 10] = 3; }},
      {"fewer members counted than there are", [&](std::string& s) { s[end + 8] = s[end + 10] = 1; }},
      {"the directory's offset", [&](std::string& s) { set32(s, end + 16, 5); }},
      {"the directory's offset past the file", [&](std::string& s) { set32(s, end + 16, 0xFFFFFF00); }},
      {"the directory's size", [&](std::string& s) { set32(s, end + 12, 0x7FFFFFFF); }},
      {"a central entry's signature", [&](std::string& s) { s[second + 2] = 9; }},
      {"a name length past the directory", [&](std::string& s) { s[second + 29] = '\x40'; }},
      {"a local header offset inside the directory", [&](std::string& s) { set32(s, second + 42, 0x00FFFFFF); }},
      {"a ZIP64 size without its extra field", [&](std::string& s) { set32(s, second + 24, 0xFFFFFFFF); }},
      {"several disks", [&](std::string& s) { s[end + 4] = 1; }},
  };
  for (const auto& c : cases) {
    std::string damaged = b.bytes;
    c.spoil(damaged);
    EXPECT_NE(error_of_open(damaged), "") << c.what;
  }
  // The archive opens when nothing is spoiled, so the refusals above come from the damage alone.
  EXPECT_EQ(error_of_open(b.bytes), "");
}

TEST(ZipReader, RefusesEachKindOfDamagedOrHostileMember) {
  const std::string content = board(4);
  const Built b = build_zip({{"GOOD.ZZT", content}, {"OTHER.ZZT", board(5)}});
  const std::size_t local = b.local[0], central = b.central[0];
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
    const char* error;
  };
  // GOOD.ZZT holds 4380 bytes, 0x111C, so flipping the lowest bit of its size gives 4381, one too
  // many. In the local header, 30 + 8 + 40 passes over the fixed part and the eight letters of the
  // name to a byte within the deflated data.
  const Case cases[] = {
      {"the CRC in the directory", [&](std::string& s) { s[central + 16] ^= 0x5A; }, "wrong CRC"},
      {"the size in the directory, larger", [&](std::string& s) { s[central + 24] ^= 0x01; }, "wrong length"},
      {"the size in the directory, smaller", [&](std::string& s) { set32(s, central + 24, 100); }, "wrong length"},
      {"the local header's name length", [&](std::string& s) { s[local + 26] ^= 0x01; }, "damaged"},
      {"the deflated data", [&](std::string& s) { s[local + 30 + 8 + 40] ^= 0xFF; }, "damaged"},
      {"the packed size cut", [&](std::string& s) { set32(s, central + 20, 40); }, "ends too early"},
      {"a size of 4 GB", [&](std::string& s) {
         // The ZIP64 form: the sizes move into an extra field claiming 4 GB.
         set32(s, central + 24, 0xFFFFFFFF);
         // Two bytes of field id, two of length and eight of value make 12.
         s[central + 30] = 12;  // extra field length
         // Id 1, length 8, then 2^32 with its low byte first. The lengths 4 and 8 are given
         // because a plain literal would end at its first zero byte.
         const std::string field = std::string("\x01\x00\x08\x00", 4) + std::string("\x00\x00\x00\x00\x01\x00\x00\x00", 8);
         // The extra field belongs right after the name, so it goes in past the 46 fixed bytes and
         // the eight of GOOD.ZZT. The directory's start stays where it was, and so does its offset
         // in the end record.
         s.insert(central + 46 + 8, field);
         // Worked out after the insertion, which has moved the end record by 12 bytes.
         const std::size_t end = s.size() - 22;
         // The directory has grown from 109 bytes to 121. Reading two bytes of the old size is
         // enough for that, and the masks keep a char of 0x80 or more from being extended with its
         // sign.
         set32(s, end + 12, static_cast<std::uint32_t>(s[end + 12] & 0xFF) + 12 +
                                (static_cast<std::uint32_t>(s[end + 13] & 0xFF) << 8));
       }, "4 GB"},
      {"an unknown method", [&](std::string& s) { s[central + 10] = 12; }, "method"},
      {"encrypted", [&](std::string& s) { s[central + 8] = 1; }, "encrypted"},
  };
  for (const auto& c : cases) {
    std::string damaged = b.bytes;
    c.spoil(damaged);
    // Opening stands outside any try: this damage must pass the checks made at opening and show
    // only when the member is read.
    const ZipReader reader = ZipReader::from_bytes(damaged);
    const std::string error = error_of_read(reader, reader.members()[0]);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    // Nothing of it reaches a sink that keeps only what read_to vouches for.
    std::string kept;
    // A sink may be handed pieces before the error is found, since the CRC and length cover the
    // whole member. The pieces are therefore taken over only after read_to has returned true.
    try {
      std::string pieces;
      if (reader.read_to(reader.members()[0], [&](const char* p, std::size_t n) {
            pieces.append(p, n);
            return true;
          }))
        kept = pieces;
    } catch (const ZipError&) {
    }
    EXPECT_EQ(kept, "") << c.what;
    // Damage to one member must leave its neighbour readable.
    EXPECT_EQ(reader.read(reader.members()[1]), board(5)) << c.what;
  }
  // A spoiled local signature alone: the data is found through the header's
  // lengths and checked against the CRC and size, as before.
  std::string signature_spoiled = b.bytes;
  signature_spoiled[local + 1] = 'X';
  const ZipReader lenient = ZipReader::from_bytes(signature_spoiled);
  EXPECT_EQ(lenient.read(lenient.members()[0]), content);
}

TEST(ZipReader, TellsLinksAndDuplicateNames) {
  // The second and third names differ only in case, which makes them duplicates, as lookups ignore
  // case.
  const Built b = build_zip({{"LINK.ZZT", "/etc/passwd", false, 0120777},
                             {"TWICE.ZZT", board(1)},
                             {"twice.zzt", board(2)},
                             {"DIR/", "", false, 040755}});
  const ZipReader reader = ZipReader::from_bytes(b.bytes);
  const auto& m = reader.members();
  EXPECT_TRUE(m[0].is_link);
  EXPECT_NE(error_of_read(reader, m[0]).find("link"), std::string::npos);
  EXPECT_EQ(reader.find("TWICE.ZZT").size(), 2u);
  EXPECT_TRUE(reader.is_duplicate(m[1]));
  EXPECT_TRUE(reader.is_duplicate(m[2]));
  EXPECT_FALSE(reader.is_duplicate(m[0]));
  // A reader's first answer (one pass over the names) is its later ones'.
  for (std::size_t i : {0u, 1u, 2u}) {
    const ZipReader fresh = ZipReader::from_bytes(b.bytes);
    EXPECT_EQ(fresh.is_duplicate(fresh.members()[i]), i != 0) << i;
  }
  EXPECT_TRUE(m[3].is_directory);
  EXPECT_FALSE(m[1].is_directory || m[1].is_link);
}

TEST(ZipReader, PlainMemberNames) {
  struct Case {
    const char* name;
    bool plain;
  };
  const Case cases[] = {
      {"TOWN.ZZT", true},   {"town zzt", true},      {"\x80\xA5.ZZT", true},  // CP437 letters
      {"", false},          {".", false},            {"..", false},
      {"../evil", false},   {"..\\evil", false},     {"/etc/passwd", false},
      {"C:\\x", false},     {"C:x", false},          {"sub/x", false},
      {"x\x01", false},     {"x\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::is_plain_member_name(c.name), c.plain) << c.name;
  // The length is given so that the string keeps its zero byte and what follows. Cut at the zero
  // it would be A.ZZT, a plain name, and the check would prove nothing.
  EXPECT_FALSE(platform::is_plain_member_name(std::string("A.ZZT\0/x", 8)));
}

// Another process cuts the archive short while it is mapped: a read of the
// lost part reports it, and the program goes on.
TEST(ZipReader, AnArchiveCutShortUnderTheReaderIsAReadError) {
  // Three megabytes stored first in the archive: the longest cut, at 1 MB, still falls inside this
  // member's data, so each member loses bytes and the directory is gone in every round.
  const std::string big = noise(7, 3 << 20);
  const Built b = build_zip({{"FIRST.ZZT", big, false}, {"SECOND.ZZT", board(2)}, {"THIRD.ZZT", big.substr(1), true}});
  test_support::TempDir dir;
  for (const long cut : {0L, 4096L, 1L << 20}) {
    write_file(dir / "A.ZIP", b.bytes);
    const ZipReader reader = ZipReader::open(dir / "A.ZIP");
    // Copied while the archive is whole, so that the loop has its members whatever has become of
    // the mapping.
    const std::vector<ZipMember> members = reader.members();
    ASSERT_EQ(truncate((dir / "A.ZIP").c_str(), cut), 0);
    for (const auto& m : members) {
      const std::string error = error_of_read(reader, m);
      EXPECT_NE(error.find("cut short"), std::string::npos) << m.name << " at " << cut << ": " << error;
    }
    // The directory is gone too: looking a name up says so.
    try {
      reader.find("SECOND.ZZT");
      ADD_FAILURE() << "found a member of a directory that is gone, at " << cut;
    } catch (const ZipError& e) {
      EXPECT_NE(std::string(e.what()).find("cut short"), std::string::npos) << e.what();
    }
  }
}

// The reader turns only its own bus errors into errors: one anywhere else,
// or one sent by another process, still ends the program as it would.
TEST(ZipReader, OtherBusErrorsStillEndTheProgram) {
  test_support::TempDir dir;
  write_file(dir / "A.ZIP", build_zip({{"ONE.ZZT", board(1)}}).bytes);
  write_file(dir / "OTHER", std::string(3 * 4096, 'x'));
  // Called inside the death tests' statements, so the reader is opened in the child process that
  // is to die, and the test program itself lives on.
  auto open_reader = [&] { return ZipReader::open(dir / "A.ZIP"); };
  // Killed by it; under the sanitizers, whose handler was there before the
  // reader's, their report of it (exit status 1).
  auto ended_by_bus_error = [](int status) {
    // The exit statuses the children could give otherwise, 3 for a failed truncation and 120 or 0
    // for a read that went through, are not accepted here.
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) || (WIFEXITED(status) && WEXITSTATUS(status) == 1);
  };
  // A signal the program raises itself, with no access to the reader's map behind it.
  EXPECT_EXIT(
      {
        const ZipReader reader = open_reader();
        ::raise(SIGBUS);
      },
      ended_by_bus_error, "");
  // The file is mapped at three pages of 4096 bytes and then cut to nothing. Byte 8192, the first
  // of the third page, has no file behind it any more, so reading it raises the bus error.
  EXPECT_EXIT(
      {
        const ZipReader reader = open_reader();
        const int fd = ::open((dir / "OTHER").c_str(), O_RDONLY);
        auto* other = static_cast<volatile const char*>(::mmap(nullptr, 3 * 4096, PROT_READ, MAP_SHARED, fd, 0));
        if (::ftruncate(::open((dir / "OTHER").c_str(), O_WRONLY), 0) != 0) std::_Exit(3);
        std::_Exit(other[8192]);  // past the file's new end, outside the reader's map
      },
      ended_by_bus_error, "");
}

// Random bytes changed in the directory and in the members, a few thousand
// times: no crash, and whatever the reader hands out as a member is that
// member's bytes. Bounded in time for the sanitizer build.
TEST(ZipReader, FuzzedArchivesNeverGiveWrongBytes) {
  const std::vector<PlannedMember> planned = {
      {"TOWN.ZZT", board(1), true}, {"ROOM.SAV", noise(3, 900), false}, {"CAVE.ZZT", board(2, 120), true}};
  const Built b = build_zip(planned);
  // The first central entry is where the directory begins, so changes from here on hit the
  // directory or the end record.
  const std::size_t directory = b.central[0];
  // A fixed seed makes run number n the same from one test run to the next; the deadline decides
  // only how many runs there are.
  std::mt19937 random(12345);
  test_support::TempDir dir;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int runs = 0, opened = 0, read_whole = 0;
  for (; runs < 4000 && std::chrono::steady_clock::now() < deadline; ++runs) {
    std::string bytes = b.bytes;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      // Half of the changes in the directory and end record, half anywhere.
      const std::size_t from = (random() & 1) ? directory : 0;
      // Lies between from and the last byte. The new byte may happen to equal the old one, so some
      // runs read an archive that is not damaged at all.
      const std::size_t at = from + random() % (bytes.size() - from);
      bytes[at] = static_cast<char>(random() & 0xFF);
    }
    // About one archive in eight is also cut, to anything from no bytes to one short of its
    // length.
    if (random() % 8 == 0) bytes.resize(random() % bytes.size());
    try {
      // Most through bytes in memory, where the sanitizers see every read;
      // some through a mapped file.
      std::optional<ZipReader> held;
      if (runs % 8 == 0) {
        write_file(dir / "F.ZIP", bytes);
        held.emplace(ZipReader::open(dir / "F.ZIP"));
      } else {
        held.emplace(ZipReader::from_bytes(bytes));
      }
      const ZipReader& reader = *held;
      ++opened;
      for (const auto& m : reader.members()) {
        try {
          // The limit of 1 MB keeps a size forged by the changes from asking for a huge buffer;
          // the planned members are far smaller.
          const std::string got = reader.read(m, 1 << 20);
          // Checked before planned is indexed: changed bytes must not yield a readable member
          // beyond the three that were put in.
          ASSERT_LT(m.index, planned.size());
          ASSERT_EQ(got, planned[m.index].data) << "run " << runs << " member " << m.index;
          ++read_whole;
        } catch (const ZipError&) {
        }
      }
    } catch (const ZipError&) {
    }
  }
  // Without these two checks a reader that refused every archive, or every member, would pass.
  EXPECT_GT(opened, 0);
  EXPECT_GT(read_whole, 0);
  std::printf("%d fuzzed archives, %d opened, %d members read whole\n", runs, opened, read_whole);
}

}  // namespace
