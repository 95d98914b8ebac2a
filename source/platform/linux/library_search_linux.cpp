#include "platform/library_search.h"

namespace wl {
namespace platform {

void load_libraries_from_system_folder_only() {}

}  // namespace platform
}  // namespace wl
