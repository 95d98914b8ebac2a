#include "WLCore/gzip.h"

#include <limits>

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

}  // namespace wl
