#include <windows.h>
#include <stdlib.h>

#include "platform/process_start.h"
#include "platform/win32/console_win32.h"

namespace wl {
namespace platform {

void prepare_windowed_process() {
    // In a windowed program abort() and a failed assertion would wait on a
    // message box: a client started at sign-in would hang there, not end.
    _set_error_mode(_OUT_TO_STDERR);
    write_unredirected_output_to_parent_console();
}

}  // namespace platform
}  // namespace wl
