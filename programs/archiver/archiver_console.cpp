/*
 * Binds a Console to the platform's text output and keyboard; when no key comes, the reader
 * returns an empty optional.
 */
#include "platform/text_console.h"
#include "programs/archiver/archiver.h"

namespace archiver {

Console text_console() {
  return Console{platform::write_text, []() -> std::optional<char> {
                   auto key = platform::read_text_key();
                   if (!key) return std::nullopt;
                   return static_cast<char>(*key);
                 }};
}

}  // namespace archiver
