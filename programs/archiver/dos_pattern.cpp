#include "programs/archiver/dos_pattern.h"

#include <cstddef>

namespace archiver {
namespace {

// Glob match of one field; iterative with one backtrack point, so long
// names cannot make it slow.
bool match_field(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || to_upper(pattern[p]) == to_upper(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void split_at_last_dot(std::string_view s, std::string_view& base, std::string_view& ext) {
  auto dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

}  // namespace

bool has_wildcards(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool matches_dos_pattern(std::string_view pattern, std::string_view name) {
  if (pattern.find('.') == std::string_view::npos) return match_field(pattern, name);
  std::string_view pbase, pext, nbase, next;
  split_at_last_dot(pattern, pbase, pext);
  split_at_last_dot(name, nbase, next);
  return match_field(pbase, nbase) && match_field(pext, next);
}

bool same_name(std::string_view a, std::string_view b) { return platform::equals_ignoring_case(a, b); }

}  // namespace archiver
