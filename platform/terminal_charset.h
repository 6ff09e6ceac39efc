#pragma once
// The charset in which a terminal sends typed characters beyond ASCII, as
// the locale names it: UTF-8, an 8-bit charset such as ISO-8859-1, or none
// (LANG=C). Typed bytes become the CP437 bytes a DOS keyboard delivers.
#include <string>

#include "platform/key_decoder.h"

namespace platform {

// A decoder for a codeset name as nl_langinfo(CODESET) gives it ("UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968" under LANG=C). Without a charset beyond
// ASCII, bytes that form UTF-8 are read so (terminals mostly send it) and
// the others as ISO-8859-1.
KeyDecoder key_decoder_for_codeset(const std::string& codeset);

// The same for the locale of the environment (LC_ALL, LC_CTYPE, LANG).
KeyDecoder terminal_key_decoder();

}  // namespace platform
