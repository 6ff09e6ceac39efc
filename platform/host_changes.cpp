/*
 * Keeps one process-wide counter; its relaxed atomics lose no increment but order no other memory.
 */
#include "platform/host_changes.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<std::uint64_t> changes{0};
}  // namespace

std::uint64_t host_changes() { return changes.load(std::memory_order_relaxed); }
void note_host_change() { changes.fetch_add(1, std::memory_order_relaxed); }

}  // namespace platform
