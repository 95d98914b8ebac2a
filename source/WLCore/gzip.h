#pragma once
// One-shot gzip compression of a whole text into a caller's buffer, and
// inflating a whole gzip stream back.

#include <cstddef>
#include <string>

namespace wl {

// Compresses input as one gzip member (deflate level 9) into output, whose
// capacity is size on entry. On success size becomes the compressed length
// and the result is true. On failure (the buffer is too small, zlib fails, or
// the input is 4 GiB or longer) the result is false, size is unchanged and
// the buffer's contents are undefined. zlib uses at most 4 GiB of the buffer.
bool compress_string_gzip(const std::string& input, char* output, std::size_t& size);

// The same for `length` bytes at `input`. A length of 4 GiB or more is
// refused before any byte is read.
bool compress_gzip(const char* input, std::size_t length, char* output, std::size_t& size);

// The bytes that `data` inflates to; `whole` tells whether it is one gzip
// member that ends properly with no byte left over (a file cut short or
// damaged inflates partly and is not whole). At most 4 GiB of input.
std::string inflate_gzip(const std::string& data, bool& whole);

}  // namespace wl
