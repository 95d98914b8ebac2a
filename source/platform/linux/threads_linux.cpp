#include <sys/syscall.h>
#include <unistd.h>

#include "platform/threads.h"

namespace wl {
namespace platform {

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(::syscall(SYS_gettid)); }

}  // namespace platform
}  // namespace wl
