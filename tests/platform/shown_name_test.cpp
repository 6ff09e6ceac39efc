// Host names printed with what would drive a terminal escaped, as ls's
// shell-escape style quotes them (checked against ls itself where the test
// machine has GNU ls).
#include "platform/shown_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownHostName, ControlCharactersAndBytesThatAreNoUtf8AreEscapedAsLsQuotesThem) {
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"town.zzt", "town.zzt"},
      {"Town of ZZT.zzt", "Town of ZZT.zzt"},  // nothing to escape: as it is
      {"caf\xc3\xa9 \xe2\x98\xba.zzt", "caf\xc3\xa9 \xe2\x98\xba.zzt"},
      {"it's.zzt", "it's.zzt"},
      {"a\033]0;pwned\a.zzt", "'a'$'\\033'']0;pwned'$'\\a''.zzt'"},
      {"it's\tz", "'it'\\''s'$'\\t''z'"},
      {"bad\xff", "'bad'$'\\377'"},
      {"c1\xc2\x9b" "2J", "'c1'$'\\302\\233''2J'"},  // U+009B, the 8-bit CSI
      {"\n", "$'\\n'"},
      {"x\x7f", "'x'$'\\177'"},
      {"cut\xe2\x98", "'cut'$'\\342\\230'"},      // a character cut short
      {"long\xc0\xaf", "'long'$'\\300\\257'"},    // an overlong '/'
      {"/tmp/d\x1b[2J/w.zzt", "'/tmp/d'$'\\033''[2J/w.zzt'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::shown_host_name(c.name), c.shown);
  }
}

}  // namespace
