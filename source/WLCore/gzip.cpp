#include "WLCore/gzip.h"

#include <limits>
#include <vector>

#include <zlib.h>

#include "WLCore/debug_log.h"

namespace wl {

bool compress_string_gzip(const std::string& input, char* output, std::size_t& size) {
    return compress_gzip(input.data(), input.size(), output, size);
}

bool compress_gzip(const char* input, std::size_t length, char* output, std::size_t& size) {
    // zlib counts in 32-bit sizes; a longer input would be cut short silently.
    constexpr std::size_t zlib_limit = std::numeric_limits<uInt>::max();
    if (length > zlib_limit) return false;

    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input));
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = reinterpret_cast<Bytef*>(output);
    stream.avail_out = static_cast<uInt>(size > zlib_limit ? zlib_limit : size);

    // Window bits 15 + 16: a 32 KiB window with the gzip wrapper.
    int result = deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    if (result != Z_OK) {
        debug_log::write("[util:compress_string_gzip] failed to deflateInit: " + std::to_string(result), log_mask::error);
        return false;
    }
    result = deflate(&stream, Z_FINISH);
    if (result != Z_STREAM_END) {
        debug_log::write("[util:compress_string_gzip] failed to deflate until end: " + std::to_string(result), log_mask::error);
        deflateEnd(&stream);
        return false;
    }
    const std::size_t written = static_cast<std::size_t>(stream.total_out);
    if (deflateEnd(&stream) != Z_OK) return false;
    size = written;
    return true;
}

std::string inflate_gzip(const std::string& data, bool& whole) {
    whole = false;
    std::string out;
    if (data.size() > std::numeric_limits<uInt>::max()) return out;
    z_stream stream{};
    // Window bits 15 + 16: the gzip wrapper only.
    if (inflateInit2(&stream, 31) != Z_OK) return out;
    std::vector<char> buffer(1 << 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    // Each step either consumes input or fills the buffer; the bound only
    // keeps a broken stream from looping.
    for (int step = 0; step < 1000000 && result == Z_OK; ++step) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return out;
}

}  // namespace wl
