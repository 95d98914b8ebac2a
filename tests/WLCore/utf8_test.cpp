#include <gtest/gtest.h>

#include <string>

#include "WLCore/wl_utf8.h"

namespace {

using namespace wl;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

wide_string units(std::initializer_list<int> values) {
    wide_string out;
    for (int v : values) out += static_cast<wide_char>(v);
    return out;
}

const std::string fire = bytes({0xF0, 0x9F, 0x94, 0xA5});
const std::string repl = bytes({0xEF, 0xBF, 0xBD});

TEST(Utf8Test, FromUtf16) {
    struct row {
        wide_string in;
        std::string out;
    };
    const row rows[] = {
        {u"Inbox", "Inbox"},
        {u"caf\u00e9 \u2013 \u25d0", bytes({0x63, 0x61, 0x66, 0xC3, 0xA9, 0x20, 0xE2, 0x80, 0x93, 0x20, 0xE2, 0x97, 0x90})},
        {units({'a', 0xD83D, 0xDD25, 'b'}), "a" + fire + "b"},
        {units({'a', 0xD83D}), "a" + repl},
        {units({'a', 0xD83D, 'b'}), "a" + repl + "b"},
        {units({0xDD25, 'b'}), repl + "b"},
        {units({0xDD25, 0xD83D}), repl + repl},
        {units({0xD83D, 0xD83D, 0xDD25}), repl + fire},
        {units({0xD7FF, 0xE000, 0xFFFF}), bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF})},
        {units({0xD800, 0xDC00, 0xDBFF, 0xDFFF}), bytes({0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF})},
        {units({'a', 0, 'b'}), std::string("a\0b", 3)},
        {wide_string(), ""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(utf8_from_utf16(r.in), r.out);
        EXPECT_EQ(to_str(r.in), r.out);
    }
}

TEST(Utf8Test, FromNulTerminatedWidePointer) {
    EXPECT_EQ(to_str(static_cast<const wide_char*>(nullptr)), "");
    const wide_string buffer = units({'D', 'e', 'p', 'l', 'o', 'y', ' ', 0xD83D, 0xDD25, 0, 'x'});
    EXPECT_EQ(to_str(buffer.c_str()), "Deploy " + fire);
}

TEST(Utf8Test, ToUtf16) {
    struct row {
        std::string in;
        wide_string out;
    };
    const row rows[] = {
        {"a" + fire + "b", units({'a', 0xD83D, 0xDD25, 'b'})},
        {bytes({0xED, 0xA0, 0xBD, 0xED, 0xB4, 0xA5}), units({0xD83D, 0xDD25})},
        {bytes({0x63, 0x61, 0x66, 0xE9}), units({'c', 'a', 'f', 0xFFFD})},
        {"", wide_string()},
    };
    for (const row& r : rows) {
        EXPECT_EQ(utf8_to_utf16(r.in), r.out);
        EXPECT_EQ(to_wstr(r.in), r.out);
    }
}

TEST(Utf8Test, RoundTripsThroughUtf16) {
    const std::string path = "C:\\Users\\" + fire + "\\file.txt";
    EXPECT_EQ(to_str(to_wstr(path)), path);
    const std::string title = "Deploy " + fire + " \xE2\x80\x93 Slack";
    const wide_string wide = units({'D', 'e', 'p', 'l', 'o', 'y', ' ', 0xD83D, 0xDD25, ' ', 0x2013, ' ', 'S', 'l', 'a', 'c', 'k'});
    EXPECT_EQ(to_wstr(title), wide);
    EXPECT_EQ(to_wstr(title).size(), 17u);
    EXPECT_EQ(to_str(wide), title);
}

TEST(Utf8Test, Sanitize) {
    struct row {
        std::string in;
        std::string out;
    };
    const std::string valid = "caf\xC3\xA9 \xE2\x80\x93 " + fire + " " + bytes({0xF4, 0x8F, 0xBF, 0xBF});
    const row rows[] = {
        {valid, valid},
        {bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80}), bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80})},
        {bytes({0xED, 0xA0, 0xBD, 0xED, 0xB4, 0xA5}), fire},
        {bytes({0x61, 0xED, 0xA0, 0xBD, 0x62}), "a" + repl + "b"},
        {bytes({0xED, 0xB4, 0xA5, 0xED, 0xA0, 0xBD}), repl + repl},
        {bytes({0x63, 0x61, 0x66, 0xE9}), "caf" + repl},
        {bytes({0x80, 0x61}), repl + "a"},
        {bytes({0xC0, 0xAF}), repl},
        {bytes({0xE0, 0x80, 0xAF}), repl},
        {bytes({0xF0, 0x80, 0x80, 0xAF}), repl},
        {bytes({0xF4, 0x90, 0x80, 0x80}), repl},
        {bytes({0xF5, 0x80, 0x80, 0x80}), repl},
        {bytes({0xFF}), repl},
        {bytes({0xF8, 0x61}), repl + "a"},
        {bytes({0x22, 0x61, 0xE2, 0x80, 0x22, 0x2C, 0x22, 0x62, 0xF0, 0x9F, 0x22, 0x0D, 0x0A}),
         "\"a" + repl + repl + "\",\"b" + repl + repl + "\"\r\n"},
        {bytes({0x61, 0xF0, 0x9F}), "a" + repl + repl},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"", ""},
    };
    for (const row& r : rows) EXPECT_EQ(utf8_sanitize(r.in), r.out);
}

TEST(Utf8Test, Truncate) {
    struct row {
        std::string in;
        std::size_t limit;
        std::string out;
    };
    const std::string eight(8, '\x80');
    const row rows[] = {
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abcdef", 3, "abc"},
        {"ab" + fire, 6, "ab" + fire},
        {"ab" + fire + "c", 2, "ab"},
        {"ab" + fire + "c", 3, "ab"},
        {"ab" + fire + "c", 4, "ab"},
        {"ab" + fire + "c", 5, "ab"},
        {"ab" + fire + "c", 6, "ab" + fire},
        {fire, 0, ""},
        {"ab" + eight, 6, "ab" + std::string(4, '\x80')},
        {eight, 4, std::string(4, '\x80')},
        {bytes({0x61, 0x80, 0x80, 0x80}), 2, bytes({0x61, 0x80})},
        {"ab" + eight, 3, bytes({0x61, 0x62, 0x80})},
        {bytes({0x61, 0xC3, 0xA9, 0x80}), 3, bytes({0x61, 0xC3, 0xA9})},
        {bytes({0x61, 0xE2, 0x80, 0x93, 0x80}), 4, bytes({0x61, 0xE2, 0x80, 0x93})},
        {bytes({0x61, 0xF0, 0x9F, 0x94, 0xA5, 0x80}), 5, "a" + fire},
        {bytes({0x80, 0x80}), 1, bytes({0x80})},
        {bytes({0xED, 0xA0, 0xBD, 0xED, 0xB4, 0xA5}), 4, bytes({0xED, 0xA0, 0xBD})},
    };
    for (const row& r : rows) EXPECT_EQ(utf8_truncate(r.in, r.limit), r.out) << r.limit;
}

TEST(Utf8Test, DecodeEmitsSurrogatesForPairing) {
    const code_points decoded = decode_utf8(bytes({0xED, 0xA0, 0xBD, 0xED, 0xB4, 0xA5}));
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], 0xD83Du);
    EXPECT_EQ(decoded[1], 0xDD25u);
    EXPECT_EQ(pair_surrogates(decoded), code_points{0x1F525});
    EXPECT_EQ(pair_surrogates(code_points{0x110000, 'a'}), (code_points{0xFFFD, 'a'}));
}

}  // namespace
