#pragma once
// DOS wildcard names as the archiver takes them: "*" for any run of
// characters, "?" for any one character, letters compared without regard to
// case.
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace archiver {

bool has_wildcards(std::string_view name);

// A pattern with a dot is matched field by field, name against name and
// extension against extension (split at the last dot), so "*.*" takes names
// without an extension too and "*.ZZT" never takes "A.ZZT.BAK". A pattern
// without a dot is matched against the whole name ("*" takes everything).
bool matches_dos_pattern(std::string_view pattern, std::string_view name);

// Case-insensitive equality of two names (ASCII letters only, as DOS).
bool same_name(std::string_view a, std::string_view b);

using platform::to_upper;  // DOS upper case: a-z only

}  // namespace archiver
