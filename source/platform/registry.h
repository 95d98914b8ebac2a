#pragma once
// Text values of the system's settings store (the Windows registry). Linux
// has no such store: its back end knows no keys.

#include <cstddef>

#include "platform/service_slot.h"
#include "platform/wide_text.h"

namespace wl {
namespace platform {

enum class registry_hive { local_machine, current_user };
enum class registry_view { default_view, view_32, view_64 };

struct registry_text {
    enum class outcome {
        no_key,    // the key cannot be opened
        not_text,  // the value is missing, too long or not a plain text value
        text,
    };
    outcome result = outcome::no_key;
    wide_string value;  // without its terminator
};

class registry_service {
public:
    virtual ~registry_service() = default;
    // Opens `key` in the hive and view with query access and reads the plain
    // text value `name` into a buffer of `buffer_bytes` bytes.
    virtual registry_text read_text(registry_hive hive, registry_view view, const wide_string& key,
                                    const wide_string& name, std::size_t buffer_bytes) = 0;
};

inline registry_service& current_registry() { return service_slot<registry_service>::current(); }

}  // namespace platform
}  // namespace wl
