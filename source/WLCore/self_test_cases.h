#pragma once
// The built-in self-tests of the core utilities. The suite that the program
// runs holds one instance of each, together with the cases of the layers
// above (see tracking/self_test_suite.h for the whole suite).

#include "WLCore/self_tests.h"

namespace wl {
namespace tests {

class dynamic_structure_test : public test_interface {
public:
    dynamic_structure_test() : test_interface("dynamic_structure_test") {}
    bool run() override;
};

class time_from_string_test : public test_interface {
public:
    time_from_string_test() : test_interface("time_from_string_test") {}
    bool run() override;
};

class invalid_time_test : public test_interface {
public:
    invalid_time_test() : test_interface("invalid_time_test") {}
    bool run() override;
};

class time_math_test : public test_interface {
public:
    time_math_test() : test_interface("time_math_test") {}
    bool run() override;
};

class utf8_from_utf16_test : public test_interface {
public:
    utf8_from_utf16_test() : test_interface("utf8_from_utf16_test") {}
    bool run() override;
};

class utf8_to_utf16_test : public test_interface {
public:
    utf8_to_utf16_test() : test_interface("utf8_to_utf16_test") {}
    bool run() override;
};

class utf8_wide_test : public test_interface {
public:
    utf8_wide_test() : test_interface("utf8_wide_test") {}
    bool run() override;
};

class utf8_sanitize_test : public test_interface {
public:
    utf8_sanitize_test() : test_interface("utf8_sanitize_test") {}
    bool run() override;
};

class utf8_truncate_test : public test_interface {
public:
    utf8_truncate_test() : test_interface("utf8_truncate_test") {}
    bool run() override;
};

class csv_escape_test : public test_interface {
public:
    csv_escape_test() : test_interface("csv_escape_test") {}
    bool run() override;
};

class compress_string_gzip_test : public test_interface {
public:
    compress_string_gzip_test() : test_interface("compress_string_gzip_test") {}
    bool run() override;
};

}  // namespace tests
}  // namespace wl
