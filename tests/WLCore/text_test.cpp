#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WLCore/text.h"

namespace {

using wl::is_blank;
using wl::split_string;
using wl::url_escape;

TEST(UrlEscapeTest, EncodesEverythingButUnreservedCharacters) {
    struct row {
        std::string text;
        std::string expected;
    };
    const row rows[] = {
        {" ", "%20"},
        {"/", "%2F"},
        {"\xC3\xA9", "%C3%A9"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"https://example.com/a b?q=1&r=2#top",
         "https%3A%2F%2Fexample.com%2Fa%20b%3Fq%3D1%26r%3D2%23top"},
        {"100%", "100%25"},
        {"a+b", "a%2Bb"},
        {"\xF0\x9F\x94\xA5", "%F0%9F%94%A5"},
        {"\xFF\x80\x7F\x01", "%FF%80%7F%01"},
        {"", ""},
    };
    for (const row& r : rows) EXPECT_EQ(url_escape(r.text), r.expected) << r.text;
}

TEST(UrlEscapeTest, EveryOtherByteBecomesPercentAndUpperCaseHex) {
    for (int value = 1; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        const bool unreserved = (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z') ||
                                (value >= '0' && value <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        char encoded[4];
        std::snprintf(encoded, sizeof(encoded), "%%%02X", value);
        EXPECT_EQ(url_escape(std::string(1, byte)), unreserved ? std::string(1, byte) : std::string(encoded))
            << "byte " << value;
    }
}

TEST(UrlEscapeTest, StopsAtTheFirstNul) {
    EXPECT_EQ(url_escape(std::string("a b\0c d", 7)), "a%20b");
    EXPECT_EQ(url_escape(std::string("\0abc", 4)), "");
}

TEST(IsBlankTest, OnlyTheSixAsciiWhiteSpaceBytesAreBlank) {
    struct row {
        std::string text;
        bool blank;
    };
    const row rows[] = {
        {"", true},
        {" ", true},
        {" \t\r\n", true},
        {"\v\f", true},
        {"   x  ", false},
        {"x", false},
        {"\xC2\xA0", false},  // no-break space
        {"\xA0", false},
        {"\x85", false},
        {std::string("\0", 1), false},
        {std::string(" \0 ", 3), false},
        {"\x1C\x1D\x1E\x1F", false},
    };
    for (const row& r : rows) EXPECT_EQ(is_blank(r.text), r.blank) << "case of " << r.text.size() << " bytes";
}

TEST(SplitStringTest, KeepsEveryPieceIncludingEmptyOnes) {
    struct row {
        std::string text;
        std::string delimiter;
        std::vector<std::string> pieces;
    };
    const row rows[] = {
        {"", "&", {""}},
        {"a", "&", {"a"}},
        {"a&", "&", {"a", ""}},
        {"&a", "&", {"", "a"}},
        {"&", "&", {"", ""}},
        {"&&", "&", {"", "", ""}},
        {"token=abc&x=1", "&", {"token=abc", "x=1"}},
        {"token=abc=def", "=", {"token", "abc", "def"}},
        {"a&&b", "&", {"a", "", "b"}},
        {std::string("a\0b", 3), "&", {std::string("a\0b", 3)}},
        {std::string("a\0b", 3), std::string("\0", 1), {"a", "b"}},
    };
    for (const row& r : rows) EXPECT_EQ(split_string(r.text, r.delimiter), r.pieces) << r.text;
}

TEST(SplitStringTest, AnEmptyDelimiterGivesTheWholeText) {
    EXPECT_EQ(split_string("a&b", ""), std::vector<std::string>{"a&b"});
}

}  // namespace

namespace {

TEST(AsciiLowerTest, OnlyAsciiCapitalsChange) {
    EXPECT_EQ(wl::ascii_lower("WWW.Example.COM/Path?Q=1"), "www.example.com/path?q=1");
    // UTF-8 bytes (here "Ä" and "É") and bytes above 0x7F stay as they are.
    EXPECT_EQ(wl::ascii_lower("\xC3\x84-\xC3\x89-@[`{"), "\xC3\x84-\xC3\x89-@[`{");
    EXPECT_EQ(wl::ascii_lower(""), "");
}

}  // namespace
