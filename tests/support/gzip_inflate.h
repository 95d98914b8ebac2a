#pragma once
// Inflates a whole gzip stream, for tests that read back activity files.

#include <string>

namespace wl {
namespace tests {

// The inflated bytes; whole, when given, tells whether the stream ended
// properly with no input left over.
std::string inflate_gzip(const std::string& data, bool* whole = nullptr);

}  // namespace tests
}  // namespace wl
