/*
 * Serves an archive file to libzip through its source callback, and keeps the resulting libzip
 * handle for the archiver. Each source has one state object on the heap, which comes back with
 * every command; the dispatcher passes the command to a reader of the old file or to a replacement
 * that collects the new one, each with its own position. A failing command leaves its error in
 * that state, where libzip fetches it with a separate command. Changes made through the handle are
 * written when it is closed and dropped when it is discarded.
 */
#include "programs/archiver/archive_source.h"

#include <zip.h>

#include <cstdint>
#include <optional>

#include "platform/cp437.h"
#include "platform/host_file.h"
#include "programs/archiver/zip_archive.h"

namespace archiver {
namespace {

// Belongs to the libzip source once that is created, and is deleted by ZIP_SOURCE_FREE.
struct ArchiveFile {
  std::filesystem::path path;
  platform::HostFileReader reader;
  platform::HostFileReplacement replacement;
  std::uint64_t offset = 0;  // read position
  // Set when the source is opened; seeks from the end of the old archive count from it.
  std::uint64_t size = 0;    // of the file read
  zip_error_t error;
};

// Returns the protocol's -1, so that a handler can record the error and leave in one statement.
zip_int64_t fail(ArchiveFile& file, int zip_code, int system_error) {
  zip_error_set(&file.error, zip_code, system_error);
  return -1;
}

// The commands of libzip's source protocol on the archive file: reading
// the old archive, and writing the new one that replaces it. Each returns
// what the protocol asks for, or -1 with the error kept in `file`.

zip_int64_t open_for_reading(ArchiveFile& file) {
  // A reader that is still open is kept; opening again then only refreshes the size and goes back
  // to the start.
  if (!file.reader.is_open() && !file.reader.open(file.path)) return fail(file, ZIP_ER_OPEN, file.reader.error());
  std::int64_t mtime = 0;
  if (!file.reader.size_and_time(file.size, mtime)) return fail(file, ZIP_ER_READ, file.reader.error());
  file.offset = 0;
  return 0;
}

zip_int64_t read_archive(ArchiveFile& file, void* data, zip_uint64_t length) {
  const long long n = file.reader.read(file.offset, data, static_cast<std::size_t>(length));
  if (n < 0) return fail(file, ZIP_ER_READ, file.reader.error());
  // Moves by what was read, which may be less than was asked for.
  file.offset += static_cast<std::uint64_t>(n);
  return n;
}

// The position that a seek command's arguments ask for, from `position` in
// a file of `size` bytes; nothing when they are not sound.
std::optional<std::uint64_t> seek_target(ArchiveFile& file, std::uint64_t position, std::uint64_t size, void* data,
                                         zip_uint64_t length) {
  // Works out seeks from the start, the position or the end, and refuses a target outside the
  // file: -22 from the end of 1000 bytes gives 978. It stores the error itself, so callers just
  // return -1.
  const zip_int64_t to = zip_source_seek_compute_offset(position, size, data, length, &file.error);
  if (to < 0) return std::nullopt;
  return static_cast<std::uint64_t>(to);
}

// The archive's size and time, from the open file or by opening it for the
// moment. libzip takes a missing file, reported this way, as one to create.
zip_int64_t stat_archive(ArchiveFile& file, void* data, zip_uint64_t length) {
  // Null when libzip's buffer is too small for the structure; the error is then already set.
  auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &file.error);
  if (!st) return -1;
  const bool was_open = file.reader.is_open();
  // The code must be ZIP_ER_READ, not ZIP_ER_OPEN: libzip recognises a missing file by that code
  // together with ENOENT.
  if (!was_open && !file.reader.open(file.path)) return fail(file, ZIP_ER_READ, file.reader.error());
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  const bool ok = file.reader.size_and_time(size, mtime);
  // Taken before the reader is closed, so that closing cannot change what is reported.
  const int error = file.reader.error();
  if (!was_open) file.reader.close();
  if (!ok) return fail(file, ZIP_ER_READ, error);
  zip_stat_init(st);
  st->size = size;
  st->mtime = static_cast<time_t>(mtime);
  // libzip relies only on the fields flagged here.
  st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  return sizeof(zip_stat_t);
}

// Closing the reader also matters for later: open_for_reading keeps an open reader, which would go
// on showing the replaced file.
zip_int64_t commit_replacement(ArchiveFile& file) {
  // The old archive is read to the end by now; the new one replaces it.
  file.reader.close();
  if (!file.replacement.commit()) return fail(file, ZIP_ER_RENAME, file.replacement.error());
  return 0;
}

zip_int64_t remove_archive(ArchiveFile& file) {
  file.reader.close();
  if (const auto error = platform::remove_host_file(file.path)) return fail(file, ZIP_ER_REMOVE, error.value());
  return 0;
}

zip_int64_t archive_callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& file = *static_cast<ArchiveFile*>(user);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      return open_for_reading(file);
    case ZIP_SOURCE_READ:
      return read_archive(file, data, length);
    case ZIP_SOURCE_CLOSE:
      file.reader.close();
      return 0;
    case ZIP_SOURCE_SEEK: {
      // A refused seek leaves the position as it was.
      const auto to = seek_target(file, file.offset, file.size, data, length);
      if (!to) return -1;
      file.offset = *to;
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(file.offset);
    case ZIP_SOURCE_STAT:
      return stat_archive(file, data, length);
    case ZIP_SOURCE_BEGIN_WRITE:
      if (!file.replacement.begin(file.path)) return fail(file, ZIP_ER_TMPOPEN, file.replacement.error());
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!file.replacement.write(data, static_cast<std::size_t>(length)))
        return fail(file, ZIP_ER_WRITE, file.replacement.error());
      // A write counts as done in full or failed; no partial length is reported.
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_SEEK_WRITE: {
      // Uses the new file's position and size, which are independent of the reading side.
      const auto to = seek_target(file, file.replacement.tell(), file.replacement.size(), data, length);
      if (!to) return -1;
      file.replacement.seek(*to);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(file.replacement.tell());
    case ZIP_SOURCE_COMMIT_WRITE:
      return commit_replacement(file);
    case ZIP_SOURCE_ROLLBACK_WRITE:
      file.replacement.discard();
      return 0;
    case ZIP_SOURCE_REMOVE:
      return remove_archive(file);
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&file.error, data, length);
    // The last command for this source: the state is gone when it returns.
    case ZIP_SOURCE_FREE:
      zip_error_fini(&file.error);
      delete &file;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // The -1 ends the variable argument list and must stay last. A command handled above but
      // absent here counts as unsupported for libzip.
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
          ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
          ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
          ZIP_SOURCE_REMOVE, -1);
    default:
      return fail(file, ZIP_ER_OPNOTSUPP, 0);
  }
}

}  // namespace

zip_source* archive_source(const std::filesystem::path& path, zip_error* error) {
  auto* file = new ArchiveFile{};
  file->path = path;
  zip_error_init(&file->error);
  zip_source_t* source = zip_source_function_create(archive_callback, file, error);
  // Without a source, libzip never sends ZIP_SOURCE_FREE, so the state is released here.
  if (!source) {
    zip_error_fini(&file->error);
    delete file;
  }
  return source;
}

// Drops one reference; when the last one goes, libzip sends ZIP_SOURCE_FREE and the state is
// deleted.
void FreeSource::operator()(zip_source* source) const { zip_source_free(source); }

ZipArchive::~ZipArchive() { discard(); }

bool ZipArchive::open(const std::filesystem::path& file, int flags, std::string& error) {
  // An archive still open is dropped along with its unsaved changes.
  discard();
  zip_error_t failure;
  zip_error_init(&failure);
  OwnedSource source(archive_source(file, &failure));
  if (source) {
    handle_ = zip_open_from_source(source.get(), flags, &failure);
    // On success the handle owns the source, and freeing it here as well would release it twice.
    // On failure it stays with the caller, and `source` frees it.
    if (handle_) source.release();
  }
  // Covers a failure of either step; the text must be copied before zip_error_fini, which may free
  // it.
  if (!handle_) error = zip_error_strerror(&failure);
  zip_error_fini(&failure);
  return handle_ != nullptr;
}

// Closing with nothing open counts as success. A failed zip_close leaves the handle alive, so its
// message is read first and the handle then discarded; a successful one has already freed it.
bool ZipArchive::close(std::string& error) {
  if (!handle_) return true;
  if (zip_close(handle_) != 0) {
    error = last_error();
    discard();
    return false;
  }
  handle_ = nullptr;
  return true;
}

void ZipArchive::discard() {
  if (handle_) zip_discard(handle_);
  // Makes a second call, such as the destructor's after a close, do nothing.
  handle_ = nullptr;
}

std::vector<ZipArchive::Member> ZipArchive::members() const {
  std::vector<Member> out;
  // -1 without an open archive, so the list comes out empty. Deleted entries are still counted.
  zip_int64_t count = zip_get_num_entries(handle_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // Default flags give UTF-8 (CP437 names converted, UTF-8 flagged names
    // as they are); DOS wants CP437 back.
    const char* name = zip_get_name(handle_, static_cast<zip_uint64_t>(i), 0);
    if (!name) continue;  // deleted in this session
    // Keeps libzip's own index, not the place in the list: with entry 1 of three deleted, the
    // members carry 0 and 2.
    out.push_back({static_cast<unsigned long long>(i), platform::utf8_to_cp437(name)});
  }
  return out;
}

std::string ZipArchive::last_error() const {
  return handle_ ? zip_strerror(handle_) : std::string("no archive open");
}

}  // namespace archiver
