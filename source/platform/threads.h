#pragma once
// The system's numeric id of the calling thread, as the system's own tools
// show it (the kernel's thread id on Linux, GetCurrentThreadId on Windows).

#include <cstdint>

namespace wl {
namespace platform {

std::uint64_t current_thread_id();

}  // namespace platform
}  // namespace wl
