#pragma once
// The built-in self-test of the activity row.

#include "WLCore/self_tests.h"

namespace wl {
namespace tests {

class activity_entry_to_csv_test : public test_interface {
public:
    activity_entry_to_csv_test() : test_interface("activity_entry_to_csv_test") {}
    bool run() override;
};

}  // namespace tests
}  // namespace wl
