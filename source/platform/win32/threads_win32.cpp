#include <windows.h>

#include "platform/threads.h"

namespace wl {
namespace platform {

std::uint64_t current_thread_id() { return GetCurrentThreadId(); }

}  // namespace platform
}  // namespace wl
