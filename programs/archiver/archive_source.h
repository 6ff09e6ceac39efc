#pragma once
// The archive file as libzip reads and rewrites it. libzip's own file
// source reads through a 4 KB stdio buffer with a seek before nearly every
// read and writes in 4 KB pieces: rewriting a large archive to add one
// member cost tens of thousands of system calls. This one reads in 64 KB
// blocks, writes in 1 MB pieces, and puts the new archive on disk before
// it takes the old one's place.
#include <filesystem>

struct zip_source;
struct zip_error;

namespace archiver {

// A source for zip_open_from_source; nullptr on failure (`error` says why).
// A file that does not exist yet reads as missing, so that ZIP_CREATE makes
// a new archive there.
zip_source* archive_source(const std::filesystem::path& file, zip_error* error);

}  // namespace archiver
