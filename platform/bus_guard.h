#pragma once
// Reading a mapped file that another process may cut short: every access
// past the file's new end is a SIGBUS. Work run through guarded() that
// touches the map [begin, end) past that end returns false instead. The
// work only reads the map and writes plain memory (no object with a
// destructor may be left half made when the jump skips it).
namespace platform {

// Installs the handler once per process; before the first guarded().
void install_bus_handler();

// Runs `work(context)`; false when it touched the map past the file's end.
bool without_bus_error(const char* begin, const char* end, void (*work)(void*), void* context);

template <typename Work>
bool guarded(const char* begin, const char* end, Work& work) {
  return without_bus_error(begin, end, [](void* w) { (*static_cast<Work*>(w))(); }, &work);
}

}  // namespace platform
