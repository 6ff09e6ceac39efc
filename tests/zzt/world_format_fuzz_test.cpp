// World files come from the internet: thousands of worlds with random bytes
// changed, cut short or shifted are read and drawn, and each is either
// drawn or refused with a FormatError, never a crash or a read outside its
// bytes. Each world is held in a buffer of exactly its size, so that the
// sanitizer pass (AddressSanitizer) catches a read one byte past it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"
#include "zzt/board_drawing.h"
#include "zzt/world_format.h"

namespace {

namespace wf = world_format;

constexpr int worlds_per_model = 1500;

// The worlds the mutations start from: a generated one, and the real
// game's files when they are here (their boards hold every kind of element
// and stats with code).
std::vector<std::string> models() {
  std::vector<std::string> found = {wf::make_world({"TOWN", wf::default_board_names(3), false})};
  if (const auto dir = test_support::fixtures_dir(); !dir.empty())
    for (const char* file : {"DEMO30.ZZT", "TIMMY30.ZZT"})
      found.push_back(test_support::read_file(dir / file));
  return found;
}

// Where each board record of a sound world starts (at its size word).
std::vector<std::size_t> board_starts(const std::string& world) {
  std::vector<std::size_t> starts;
  const int boards = static_cast<unsigned char>(world[2]) + 1;
  std::size_t at = wf::header_size;
  for (int i = 0; i < boards; ++i) {
    starts.push_back(at);
    at += 2 +
          (static_cast<unsigned char>(world[at]) | static_cast<unsigned char>(world[at + 1]) << 8);
  }
  return starts;
}

// The world made to end with a board whose record is cut to a random
// length, its size word and the board count saying so: the file's end is
// then the end of that board, where a read one byte too far leaves the file.
std::string ending_in_a_short_board(const std::string& model, std::mt19937& random) {
  const std::vector<std::size_t> starts = board_starts(model);
  const std::size_t board =
      std::uniform_int_distribution<std::size_t>(0, starts.size() - 1)(random);
  const std::size_t start = starts[board];
  const std::size_t size =
      static_cast<unsigned char>(model[start]) | static_cast<unsigned char>(model[start + 1]) << 8;
  const std::size_t kept = std::uniform_int_distribution<std::size_t>(0, size)(random);
  std::string bytes = model.substr(0, start + 2 + kept);
  bytes[2] = static_cast<char>(board);  // boards minus one
  bytes[3] = 0;
  bytes[start] = static_cast<char>(kept & 0xFF);
  bytes[start + 1] = static_cast<char>(kept >> 8);
  return bytes;
}

// A copy of `model` (now and then ending in a short board) with a few
// bytes changed (often the counts and sizes that the reader follows), and
// now and then cut short or with bytes put in or taken out, so that every
// later offset shifts.
std::string mutated(const std::string& model, std::mt19937& random) {
  std::string bytes = random() % 4 == 0 ? ending_in_a_short_board(model, random) : model;
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const std::size_t changes = 1 + pick(8);
  for (std::size_t i = 0; i < changes && !bytes.empty(); ++i) {
    // A quarter of the changes go into the header and the first board's
    // head, where the board count, the sizes and the first runs are.
    const std::size_t at =
        pick(4) == 0 ? pick(std::min<std::size_t>(bytes.size(), 700)) : pick(bytes.size());
    bytes[at] = static_cast<char>(pick(4) == 0 ? (pick(2) ? 0xFF : 0x00) : pick(256));
  }
  switch (pick(8)) {
    case 0:
      bytes.resize(pick(bytes.size() + 1));
      break;
    case 1:
      bytes.insert(pick(bytes.size() + 1), std::string(1 + pick(4), static_cast<char>(pick(256))));
      break;
    case 2:
      if (!bytes.empty()) bytes.erase(pick(bytes.size()), 1 + pick(4));
      break;
    default:
      break;
  }
  return bytes;
}

// Reads and draws the world in a buffer of exactly its size; true when it
// was drawn, false when it was refused as damaged.
bool read_and_draw(const std::string& bytes, std::mt19937& random) {
  std::unique_ptr<char[]> exact(new char[std::max<std::size_t>(bytes.size(), 1)]);
  std::memcpy(exact.get(), bytes.data(), bytes.size());
  const std::string_view view(exact.get(), bytes.size());
  try {
    const wf::WorldInfo info = wf::read_world(view);
    const int boards[] = {0, info.current_board,
                          std::uniform_int_distribution<int>(-1, info.board_count)(random)};
    for (int number : boards) {
      try {
        const wf::Board board = wf::read_board(view, number);
        for (auto player : {wf::PlayerTile::drawn, wf::PlayerTile::title_screen})
          if (wf::draw_board(board, player).size() != static_cast<std::size_t>(wf::tile_count))
            return false;
      } catch (const wf::FormatError& error) {
        // Only a board the world lacks: the world itself was read whole.
        if (number >= 0 && number < info.board_count)
          ADD_FAILURE() << "board " << number << ": " << error.what();
      }
    }
    return true;
  } catch (const wf::FormatError& error) {
    EXPECT_GT(std::strlen(error.what()), 0u);
    return false;
  }
}

TEST(WorldReaderFuzz, MutatedWorldsAreDrawnOrRefusedNeverReadOutside) {
  std::mt19937 random(21);
  int drawn = 0, refused = 0;
  for (const std::string& model : models()) {
    for (int i = 0; i < worlds_per_model; ++i) {
      const std::string bytes = mutated(model, random);
      (read_and_draw(bytes, random) ? drawn : refused)++;
    }
  }
  // Both ways through the reader were taken, or the mutations missed it.
  EXPECT_GT(drawn, 0);
  EXPECT_GT(refused, 0);
  std::printf("%d mutated worlds drawn, %d refused\n", drawn, refused);
}

TEST(WorldReaderFuzz, RandomBytesAndEveryCutOfAWorldAreRefused) {
  std::mt19937 random(1990);
  for (int i = 0; i < 300; ++i) {
    std::string noise(std::uniform_int_distribution<std::size_t>(0, 4096)(random), '\0');
    for (char& c : noise) c = static_cast<char>(random());
    EXPECT_FALSE(read_and_draw(noise, random)) << "random bytes drawn as a world";
  }
  const std::string world = wf::make_world({"TOWN", wf::default_board_names(2), false});
  for (std::size_t length = 0; length < world.size(); ++length)
    EXPECT_FALSE(read_and_draw(world.substr(0, length), random)) << "cut at " << length;
  EXPECT_TRUE(read_and_draw(world, random));
}

}  // namespace
