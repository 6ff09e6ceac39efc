#pragma once
// DOS names as the archiver takes them: platform's rules for every DOS
// program (platform/dos_names.h), with its patterns matched in
// WildcardForm::glob_per_field ("*" any run of characters, "?" any one
// character, name and extension each on its own).
#include <string_view>

#include "platform/dos_names.h"
#include "platform/file_system.h"

namespace archiver {

using platform::WildcardForm;
using platform::directory_part;
using platform::has_wildcards;
using platform::last_component;
using platform::matches_wildcard;
using platform::to_upper;  // DOS upper case: a-z only

// Case-insensitive equality of two names (ASCII letters only, as DOS).
bool same_name(std::string_view a, std::string_view b);

}  // namespace archiver
