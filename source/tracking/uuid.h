#pragma once
// Random version-4 UUIDs for activity-file names.

#include <array>
#include <cstdint>
#include <string>

namespace wl {

using uuid_bytes = std::array<std::uint8_t, 16>;

// 128 bits from the system's nondeterministic random source (platform/random.h).
uuid_bytes random_uuid_bytes();

// Stamps the version (4) and the RFC 4122 variant into the bytes and writes
// them as 36 lower-case characters, 8-4-4-4-12.
std::string format_uuid_v4(uuid_bytes bytes);

// A fresh random version-4 UUID text.
std::string random_uuid_v4();

}  // namespace wl
