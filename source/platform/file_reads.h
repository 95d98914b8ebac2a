#pragma once
// Reading a whole file in one go, as the upload reads an activity file: the
// size the system gives for the file and the bytes that one read of that
// size delivered. A stream cannot tell a failed read from the end of the
// file, so the caller compares the two: fewer bytes than the size means the
// file read short. Tests install a fake through the service's slot (e.g. a
// file that reads short on any system).

#include <cstdint>
#include <string>

#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

struct whole_file {
    enum class outcome {
        read,         // size and bytes hold what the system gave
        not_opened,   // the file could not be opened for reading
        no_size,      // it opened, but gives no size
    };
    outcome result = outcome::not_opened;
    std::uint64_t size = 0;
    std::string bytes;
};

class file_read_service {
public:
    virtual ~file_read_service() = default;
    // Opens the file in binary, takes its size and reads that many bytes.
    virtual whole_file read_whole_file(const wide_string& path) = 0;
};

inline file_read_service& current_file_reads() { return service_slot<file_read_service>::current(); }

// The system's own reading (the standard streams, on every platform).
whole_file system_read_whole_file(const wide_string& path);

}  // namespace platform
}  // namespace wl
