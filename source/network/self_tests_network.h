#pragma once
// The built-in self-test of the upload id, and the whole suite of built-in
// self-tests. The suite is put together here, in the highest layer that one
// of its tests needs, so that the core keeps no tie to the layers above it.

#include "WLCore/self_tests.h"

namespace wl {
namespace tests {

class file_uuid_from_path_test : public test_interface {
public:
    file_uuid_from_path_test() : test_interface("file_uuid_from_path_test") {}
    bool run() override;
};

// Creates the thirteen built-in self-tests once, registered in their running
// order; they live until the process ends. The program entry calls it
// before run_self_tests; later calls do nothing.
void register_self_tests();

}  // namespace tests
}  // namespace wl
