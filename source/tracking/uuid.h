#pragma once
// Random version-4 UUIDs for activity-file names.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace wl {

using uuid_bytes = std::array<std::uint8_t, 16>;

// 128 bits from the system's nondeterministic random source.
uuid_bytes random_uuid_bytes();

// Stamps the version (4) and the RFC 4122 variant into the bytes and writes
// them as 36 lower-case characters, 8-4-4-4-12.
std::string format_uuid_v4(uuid_bytes bytes);

// A fresh random version-4 UUID text.
std::string random_uuid_v4();

#ifdef WENDLOW_TEST_SEAMS
// Test driver: the next calls of random_uuid_v4 give these texts, in order,
// before random ones again.
void queue_uuids_for_test(const std::vector<std::string>& uuids);
#endif

}  // namespace wl
