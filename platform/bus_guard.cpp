#include "platform/bus_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <mutex>

namespace platform {

// The signal is synchronous, so no lock is held when the handler jumps.
namespace {

struct BusGuard {
  sigjmp_buf jump;
  const char* begin;
  const char* end;
};

thread_local BusGuard* active_guard = nullptr;
struct sigaction earlier_bus_action;

void on_bus_error(int signal, siginfo_t* info, void*) {
  BusGuard* guard = active_guard;
  const char* at = static_cast<const char*>(info->si_addr);
  if (guard && info->si_code > 0 && at >= guard->begin && at < guard->end) siglongjmp(guard->jump, 1);
  // Not an access to a map being read: whatever handled SIGBUS before
  // handles it. A fault repeats once this returns and meets that handler;
  // a signal that was sent is sent again.
  sigaction(SIGBUS, &earlier_bus_action, nullptr);
  if (info->si_code <= 0) raise(signal);
}

}  // namespace

void install_bus_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &earlier_bus_action);
  });
}

__attribute__((noinline)) bool without_bus_error(const char* begin, const char* end, void (*work)(void*),
                                                 void* context) {
  BusGuard guard;
  guard.begin = begin;
  guard.end = end;
  BusGuard* const outer = active_guard;
  if (sigsetjmp(guard.jump, 0) != 0) {  // SA_NODEFER: the jump needs no mask restored
    active_guard = outer;
    return false;
  }
  active_guard = &guard;
  work(context);
  active_guard = outer;
  return true;
}

}  // namespace platform
