#pragma once
// Host names as a program prints them. A host file name may hold any byte
// but '/' and NUL: a downloaded file named with ESC "]0;..." BEL would set
// the terminal's title when printed as it is, and worse sequences exist.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// `name` as it is when it holds nothing a terminal would act on; else the
// whole of it quoted as `ls` quotes such a name (its shell-escape style):
// the printable runs in '...', the rest as $'\033', $'\t', $'\302\233'.
// What is escaped: control characters (below 0x20, 0x7F, and U+0080 to
// U+009F, the 8-bit controls, as UTF-8), and bytes that are not UTF-8.
std::string shown_host_name(std::string_view name);
inline std::string shown_host_name(const std::filesystem::path& path) {
  return shown_host_name(std::string_view(path.native()));
}
inline std::string shown_host_name(const std::string& name) { return shown_host_name(std::string_view(name)); }
inline std::string shown_host_name(const char* name) { return shown_host_name(std::string_view(name)); }

}  // namespace platform
