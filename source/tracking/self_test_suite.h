#pragma once
// The whole suite of built-in self-tests. It is put together here, in the
// lowest layer that holds every one of its tests, so that no layer below
// keeps a tie to the layers above it.

namespace wl {
namespace tests {

// Creates the thirteen built-in self-tests once, registered in their running
// order; they live until the process ends. The program entry calls it
// before run_self_tests; later calls do nothing.
void register_self_tests();

}  // namespace tests
}  // namespace wl
