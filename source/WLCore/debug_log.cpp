#include "WLCore/debug_log.h"

// Interim: lines are dropped until the log file exists.
namespace wl {

void debug_log::open() {}
void debug_log::write(const std::string&, std::uint32_t) {}
std::string debug_log::read_all() { return std::string(); }
void debug_log::restart() {}

}  // namespace wl
