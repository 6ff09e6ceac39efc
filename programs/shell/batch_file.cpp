#include "programs/shell/batch_file.h"

#include "platform/files.h"

namespace shell {

std::optional<std::string> BatchFile::next_line() {
  platform::TextInput in(*fs_, dos_path_);
  in.seek(offset_);
  if (in.at_end()) return std::nullopt;
  std::string line;
  for (int c = in.get(); c >= 0; c = in.get()) {
    ++offset_;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace shell
