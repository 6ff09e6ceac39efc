#include "launcher/zip_members.h"

namespace launcher {

std::optional<std::vector<ZipMember>> read_zip_members(const std::filesystem::path&,
                                                       const std::function<bool(const std::string&)>&,
                                                       std::uintmax_t, std::string& why) {
  why = "ZIP files cannot be read yet";
  return std::nullopt;
}

}  // namespace launcher
