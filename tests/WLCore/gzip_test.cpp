#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "WLCore/debug_log.h"
#include "WLCore/gzip.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "support/data_folder_guard.h"
#include "support/time_zone_guard.h"

namespace {

using wl::compress_string_gzip;

// Inflates one gzip member that must end exactly at the end of data.
bool inflate_gzip(const char* data, std::size_t length, std::size_t capacity, std::string& out) {
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) return false;
    std::vector<char> buffer(capacity + 1);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(length);
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    out.assign(buffer.data(), stream.total_out);
    inflateEnd(&stream);
    return whole;
}

std::string row_text() {
    return std::string("first row\r\n") + std::string(1, '\0') + "second row \xF0\x9F\x94\xA5\r\n";
}

// Round trip through compression with a buffer of the given capacity.
void expect_round_trip(const std::string& input, std::size_t capacity) {
    std::vector<char> output(capacity);
    std::size_t size = capacity;
    ASSERT_TRUE(compress_string_gzip(input, output.data(), size)) << input.size() << " bytes";
    ASSERT_LE(size, capacity);
    ASSERT_GE(size, 18u);  // the gzip header and trailer at least
    EXPECT_EQ(static_cast<unsigned char>(output[0]), 0x1F);
    EXPECT_EQ(static_cast<unsigned char>(output[1]), 0x8B);
    EXPECT_EQ(output[2], 8);  // deflate
    std::string inflated;
    ASSERT_TRUE(inflate_gzip(output.data(), size, input.size(), inflated));
    EXPECT_TRUE(inflated == input) << "inflated " << inflated.size() << " of " << input.size() << " bytes";
}

TEST(CompressStringGzipTest, RowsWithNulAndEmojiSurviveEveryByte) {
    const std::string input = row_text();
    ASSERT_EQ(input.size(), 29u);
    expect_round_trip(input, input.size() * 2 + 64);
}

TEST(CompressStringGzipTest, SizeBecomesTheLengthOfOneWholeMember) {
    const std::string input = row_text();
    std::vector<char> output(200, '\x55');
    std::size_t size = output.size();
    ASSERT_TRUE(compress_string_gzip(input, output.data(), size));
    EXPECT_LT(size, output.size());
    // The member's trailer ends the data: the last four bytes are the input length.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(output[i])); };
    EXPECT_EQ(byte(size - 4) | byte(size - 3) << 8 | byte(size - 2) << 16 | byte(size - 1) << 24, 29u);
    std::string inflated;
    EXPECT_TRUE(inflate_gzip(output.data(), size, input.size(), inflated));
    EXPECT_TRUE(inflated == input);
}

TEST(CompressStringGzipTest, LargeInputsRoundTripInTwiceTheirLength) {
    std::string rows;
    for (int i = 0; i < 20000; ++i) {
        rows += "chrome,120.0.6099.130,,Inbox (" + std::to_string(i) +
                ") - mail,https://mail.example.com/,2026-12-04 10:00:00,2026-12-04 10:00:30,,,,,\r\n";
    }
    expect_round_trip(rows, rows.size() * 2);

    // Bytes that hardly compress still fit twice their length.
    std::string noise(200000, '\0');
    std::uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    expect_round_trip(noise, noise.size() * 2);
}

TEST(CompressStringGzipTest, EmptyInputGivesAnEmptyMember) { expect_round_trip(std::string(), 64); }

TEST(CompressStringGzipTest, ABufferTooSmallFailsAndKeepsTheSize) {
    const std::string input = row_text();
    std::vector<char> output(10);
    std::size_t size = output.size();
    EXPECT_FALSE(compress_string_gzip(input, output.data(), size));
    EXPECT_EQ(size, 10u);

    // One byte short of what the member needs.
    std::vector<char> enough(200);
    std::size_t needed = enough.size();
    ASSERT_TRUE(compress_string_gzip(input, enough.data(), needed));
    std::vector<char> short_by_one(needed - 1);
    size = short_by_one.size();
    EXPECT_FALSE(compress_string_gzip(input, short_by_one.data(), size));
    EXPECT_EQ(size, needed - 1);
    size = needed;
    EXPECT_TRUE(compress_string_gzip(input, enough.data(), size));
    EXPECT_EQ(size, needed);
}

// zlib takes 32-bit lengths: 4 GiB would go in as nothing at all. The input
// is never read for such a length, so a small buffer stands for it.
TEST(CompressStringGzipTest, InputsOfFourGibibytesOrMoreAreRefused) {
    if (sizeof(std::size_t) <= 4) GTEST_SKIP() << "no such length here";
    const char input[16] = "short";
    std::vector<char> output(256);
    const std::uint64_t four_gibibytes = std::uint64_t(1) << 32;
    for (const std::uint64_t length : {four_gibibytes, four_gibibytes + 5, four_gibibytes * 3}) {
        std::size_t size = output.size();
        EXPECT_FALSE(wl::compress_gzip(input, static_cast<std::size_t>(length), output.data(), size)) << length;
        EXPECT_EQ(size, output.size());
    }
    std::size_t size = output.size();
    EXPECT_TRUE(wl::compress_gzip(input, 5, output.data(), size));
}

TEST(CompressStringGzipTest, EmptyInputIntoAnEmptyBufferFails) {
    char unused = 0;
    std::size_t size = 0;
    EXPECT_FALSE(compress_string_gzip(std::string(), &unused, size));
    EXPECT_EQ(size, 0u);
}

class CompressStringGzipLogTest : public testing::Test {
protected:
    wl::tests::time_zone_guard zone{"UTC0"};
    // 2024-03-05 14:07:09 UTC
    wl::tests::installed<wl::tests::fake_clock> clock{1709647629LL * 10000000};
    wl::tests::data_folder_guard data;
    wl::tests::scoped_debug_log log{0x2};
};

TEST_F(CompressStringGzipLogTest, AFailedDeflateLogsItsResultCode) {
    char unused = 0;
    std::size_t size = 0;
    ASSERT_FALSE(compress_string_gzip(std::string(), &unused, size));
    EXPECT_EQ(wl::tests::scoped_debug_log::contents(),
              "20240305T140709:2:[util:compress_string_gzip] failed to deflate until end: " +
                  std::to_string(Z_BUF_ERROR) + "\n");

    wl::debug_log::restart();
    std::vector<char> output(12);
    size = output.size();
    ASSERT_FALSE(compress_string_gzip(row_text(), output.data(), size));
    const std::string line = wl::tests::scoped_debug_log::contents();
    const std::string prefix = "20240305T140709:2:[util:compress_string_gzip] failed to deflate until end: ";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    EXPECT_EQ(line.back(), '\n');
}

TEST_F(CompressStringGzipLogTest, ASuccessLogsNothing) {
    std::vector<char> output(128);
    std::size_t size = output.size();
    ASSERT_TRUE(compress_string_gzip(row_text(), output.data(), size));
    EXPECT_EQ(wl::tests::scoped_debug_log::contents(), "");
}

}  // namespace
