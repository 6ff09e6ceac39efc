/*
 * Frames a message for the player; if it has several lines, only the first gets the prefix.
 */
#include "launcher/refusal.h"

namespace launcher {

void report(std::ostream& errors, std::string_view message) { errors << "karvo: " << message << "\n"; }

}  // namespace launcher
