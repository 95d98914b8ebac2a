#include "platform/process_start.h"

namespace wl {
namespace platform {

void prepare_windowed_process() {}

}  // namespace platform
}  // namespace wl
