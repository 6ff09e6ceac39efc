// The records of desc, read one by one.
#include "common/title_records.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

namespace {

TEST(TitleRecords, ReadInTurn) {
  test_support::TempDir dir;
  platform::FileSystem fs({{'C', dir.path()}}, 'C');
  // The quoted name holds a comma, which would end an unquoted item. The second title has leading
  // blanks and a comma, so it comes back whole only if the title is read as a line, not as an
  // item.
  test_support::write_file(dir / "DESC",
                           "TOWN\r\nThe old town\r\n\"CAVES,2\"\r\n  Caves, the second\r\n"
                           "town\r\nThe town, retitled\r\nFOREST\r\n");
  {
    platform::TextInput in(fs, "desc");
    const common::TitleRecord first = common::read_title_record(in);
    EXPECT_EQ(first.name, "TOWN");
    EXPECT_EQ(first.title, "The old town");
    const common::TitleRecord second = common::read_title_record(in);
    // The quotes are dropped and the comma stays.
    EXPECT_EQ(second.name, "CAVES,2");
    EXPECT_EQ(second.title, "  Caves, the second");
  }
}

}  // namespace
