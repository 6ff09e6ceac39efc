#include "programs/archiver/deflate_ahead.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/host_file.h"

namespace archiver {
namespace {

// What one file may take in memory to be deflated ahead, and all of them
// together; what is left goes through libzip's own streaming path.
constexpr std::uintmax_t largest_file = 8u << 20;
constexpr std::uintmax_t all_files = 128u << 20;

// The file's bytes, when it still holds `size` of them (grown or shrunk
// since it was found: leave it to libzip).
bool read_whole(platform::HostFileReader& in, const FoundFile& file, std::uint64_t size, std::string& out) {
  const bool read = in.open(file.host) && in.read_all(out, size);
  in.close();
  return read && out.size() == size;
}

// One zlib stream per thread, reset between files rather than set up anew.
class Deflater {
 public:
  explicit Deflater(int level) {
    // libzip's settings: its level 0 is the best compression, and it uses
    // zlib's largest memory level.
    ok_ = deflateInit2(&stream_, level == 0 ? Z_BEST_COMPRESSION : level, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                       Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  bool deflate_into(const std::string& input, std::string& output) {
    if (!ok_ || deflateReset(&stream_) != Z_OK) return false;
    output.resize(deflateBound(&stream_, static_cast<uLong>(input.size())));
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(input.size());
    stream_.next_out = reinterpret_cast<Bytef*>(output.data());
    stream_.avail_out = static_cast<uInt>(output.size());
    if (::deflate(&stream_, Z_FINISH) != Z_STREAM_END) return false;
    output.resize(stream_.total_out);
    return true;
  }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::vector<DeflatedFile> deflate_ahead(const std::vector<FoundFile>& files, int level) {
  std::vector<DeflatedFile> out(files.size());
  std::vector<std::size_t> chosen;
  std::uintmax_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto size = files[i].status.size;
    if (size == 0 || size > largest_file || total + size > all_files) continue;
    total += size;
    out[i].size = size;
    chosen.push_back(i);
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    Deflater deflater(level);
    platform::HostFileReader reader;
    std::string input;
    for (std::size_t k = next++; k < chosen.size(); k = next++) {
      DeflatedFile& file = out[chosen[k]];
      const FoundFile& found = files[chosen[k]];
      if (!read_whole(reader, found, file.size, input) || !deflater.deflate_into(input, file.data)) {
        file = DeflatedFile{};
        continue;
      }
      file.crc = static_cast<std::uint32_t>(
          crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(input.size())));
      file.level = level == 0 ? Z_BEST_COMPRESSION : level;
      // The Unix mode word: a regular file (octal 100000) and its permissions.
      file.mode = 0100000u | found.status.permissions;
      file.ready = true;
    }
  };
  // A thread for every 8 files or so, as many as the processor runs at once.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t helpers = std::min<std::size_t>({cores, (chosen.size() + 7) / 8, 8});
  std::vector<std::thread> threads;
  try {
    for (std::size_t t = 1; t < helpers; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the ones running take the rest.
  }
  work();
  for (auto& thread : threads) thread.join();
  return out;
}

namespace {

struct SourceState {
  DeflatedFile file;
  std::time_t mtime = 0;
  std::size_t offset = 0;
  zip_error_t error;
};

zip_int64_t deflated_callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* state = static_cast<SourceState*>(user);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      state->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t left = state->file.data.size() - state->offset;
      const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(length));
      std::memcpy(data, state->file.data.data() + state->offset, n);
      state->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &state->error);
      if (!st) return -1;
      zip_stat_init(st);
      st->size = state->file.size;
      st->comp_size = state->file.data.size();
      st->crc = state->file.crc;
      st->comp_method = ZIP_CM_DEFLATE;
      st->encryption_method = ZIP_EM_NONE;
      st->mtime = state->mtime;
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD |
                  ZIP_STAT_ENCRYPTION_METHOD | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&state->error);
      delete state;
      return 0;
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      // What libzip's own file source records: a Unix host with the file's
      // mode, and the deflate level in the flags that unzip tools show.
      auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &state->error);
      if (!attributes) return -1;
      attributes->valid = ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      attributes->host_system = ZIP_OPSYS_UNIX;
      if (state->file.mode != 0) {
        attributes->valid |= ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
        attributes->external_file_attributes = state->file.mode << 16;
      }
      attributes->general_purpose_bit_mask = 0x0006;
      attributes->general_purpose_bit_flags = state->file.level < 3 ? 0x0004 : state->file.level > 7 ? 0x0002 : 0;
      return 0;
    }
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_GET_FILE_ATTRIBUTES);
    default:
      zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

zip_source* deflated_source(zip* archive, DeflatedFile&& file, std::time_t mtime) {
  auto* state = new SourceState{std::move(file), mtime, 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(archive, deflated_callback, state);
  if (!source) {
    zip_error_fini(&state->error);
    delete state;
  }
  return source;
}

}  // namespace archiver
