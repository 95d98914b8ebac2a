#include "support/gzip_inflate.h"

#include "WLCore/gzip.h"

namespace wl {
namespace tests {

std::string inflate_gzip(const std::string& data, bool* whole) {
    bool complete = false;
    std::string out = wl::inflate_gzip(data, complete);
    if (whole) *whole = complete;
    return out;
}

}  // namespace tests
}  // namespace wl
