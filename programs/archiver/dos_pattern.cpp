/*
 * Compares whole names by the platform's case-insensitive rule, without wildcards.
 */
#include "programs/archiver/dos_pattern.h"

namespace archiver {

bool same_name(std::string_view a, std::string_view b) { return platform::equals_ignoring_case(a, b); }

}  // namespace archiver
