#include "support/recording_shell.h"

#include "support/recording_ui.inl"

namespace wl {
namespace tests {

template class recording_over<desktop_ui>;

}  // namespace tests
}  // namespace wl
