#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "WLCore/base64.h"

namespace {

using wl::base64_decode;
using wl::base64_encode;

TEST(Base64Test, KnownTextsBothWays) {
    struct row {
        std::string bytes;
        std::string text;
    };
    const std::vector<row> rows = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(base64_encode(r.bytes), r.text);
        EXPECT_EQ(base64_decode(r.text), r.bytes);
    }
}

TEST(Base64Test, EveryLengthOfRandomBytesRoundTrips) {
    std::mt19937 generator(11);
    for (std::size_t size = 0; size < 70; ++size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
        EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes) << size;
    }
}

TEST(Base64Test, RefusesAnythingButTheCanonicalText) {
    for (const char* text : {"Z", "Zg", "Zg=", "Zg===", "Z===", "====", "Zg==Zg==", "Zm9v\n", " Zm9v", "Zm-v",
                             "Zm_v", "Zm9\x80", "Zh==", "Zm9=", "Zg=a"}) {
        EXPECT_FALSE(base64_decode(text).has_value()) << text;
    }
}

}  // namespace
