#pragma once
// DOS SORT's order on CP437 text: case-insensitive, accented letters with
// their base letter, the shorter of two lines first when one begins the
// other, equal lines in input order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usage_error.h"

namespace dos_sort {

// The byte a CP437 character sorts as (the code page's collating table).
unsigned char collation_key(unsigned char byte);

struct Options {
  bool reverse = false;     // /R
  std::size_t column = 1;   // /+N: compare from column N (1-based)
};

// Throws platform::UsageError for a switch SORT does not know.
Options parse_options(std::string_view command_tail);

// The sorted lines, each followed by CR LF.
std::string sort_text(std::string_view input, const Options& options = {});

}  // namespace dos_sort
