#include "programs/archiver/pack_ahead.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "platform/host_file.h"

namespace archiver {

namespace {

// Larger files are refused (a member holds less than 4 GB); read_all
// stops at the limit, so a file that grows meanwhile takes no more.
constexpr std::uint64_t largest_file = (std::uint64_t{1} << 32) - 1;

void pack_one(platform::ZipPacker& packer, platform::HostFileReader& reader, const FoundFile& file,
              std::string& input, PackedFile& out) {
  const bool read = reader.open(file.host) && reader.read_all(input, largest_file);
  const int error = reader.error();
  reader.close();
  if (!read) {
    out.why_unreadable = std::generic_category().message(error);
    return;
  }
  // The Unix mode word: a regular file (octal 100000) and its permissions.
  out.member = packer.pack(file.stored_name, input, static_cast<std::time_t>(file.status.modified),
                           0100000u | file.status.permissions);
}

}  // namespace

std::vector<PackedFile> pack_ahead(const std::vector<FoundFile>& files, int level) {
  std::vector<PackedFile> out(files.size());
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;  // the first thread's that failed (out of memory)
  std::atomic<bool> failed{false};
  auto work = [&] {
    try {
      platform::ZipPacker packer(level);
      platform::HostFileReader reader;
      std::string input;
      for (std::size_t k = next++; k < files.size() && !failed; k = next++) pack_one(packer, reader, files[k], input, out[k]);
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  // A thread for every 8 files or so, as many as the processor runs at once.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>({cores, (files.size() + 7) / 8, 8});
  std::vector<std::thread> threads;
  try {
    for (std::size_t t = 1; t < helpers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the ones running take the rest.
  }
  work();
  for (auto& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
  return out;
}

}  // namespace archiver
