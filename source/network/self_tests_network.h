#pragma once
// The built-in self-test of the upload id.

#include "WLCore/self_tests.h"

namespace wl {
namespace tests {

class file_uuid_from_path_test : public test_interface {
public:
    file_uuid_from_path_test() : test_interface("file_uuid_from_path_test") {}
    bool run() override;
};

}  // namespace tests
}  // namespace wl
