#include "support/gzip_inflate.h"

#include <vector>

#include <zlib.h>

namespace wl {
namespace tests {

std::string inflate_gzip(const std::string& data, bool* whole) {
    if (whole) *whole = false;
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) return std::string();
    std::string out;
    std::vector<char> buffer(1 << 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    for (int step = 0; step < 100000 && result == Z_OK; ++step) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    if (whole) *whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return out;
}

}  // namespace tests
}  // namespace wl
