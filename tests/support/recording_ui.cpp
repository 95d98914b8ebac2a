#include "support/recording_ui.h"

#include "support/recording_ui.inl"

namespace wl {
namespace tests {

template class recording_over<ui>;

}  // namespace tests
}  // namespace wl
