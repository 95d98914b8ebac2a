#include "WLCore/self_test_cases.h"

#include <initializer_list>
#include <vector>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include "WLCore/csv.h"
#include "WLCore/gzip.h"
#include "WLCore/wl_dynamic_structure.h"
#include "WLCore/wl_time.h"
#include "WLCore/wl_utf8.h"
#include "platform/calendar.h"

namespace wl {
namespace tests {

namespace {

const std::string fire = "\xF0\x9F\x94\xA5";              // U+1F525
const std::string replacement = "\xEF\xBF\xBD";           // U+FFFD
const std::string old_fire = "\xED\xA0\xBD\xED\xB4\xA5";  // U+1F525 as two surrogate halves

std::string bytes(std::initializer_list<int> list) {
    std::string text;
    for (int value : list) text += static_cast<char>(value);
    return text;
}

wide_string units(std::initializer_list<int> list) {
    wide_string text;
    for (int value : list) text += static_cast<wide_char>(value);
    return text;
}

time_point local_ticks(int year, int month, int day, int hour, int minute, int second) {
    platform::calendar_record record;
    record.year = year - 1900;
    record.month = month - 1;
    record.day = day;
    record.hour = hour;
    record.minute = minute;
    record.second = second;
    record.daylight_saving = -1;
    return platform::seconds_from_local(record) * ticks_per_second;
}

time_point utc_ticks(int year, int month, int day, int hour, int minute, int second) {
    platform::calendar_record record;
    record.year = year - 1900;
    record.month = month - 1;
    record.day = day;
    record.hour = hour;
    record.minute = minute;
    record.second = second;
    record.daylight_saving = 0;
    return platform::seconds_from_utc(record) * ticks_per_second;
}

}  // namespace

bool dynamic_structure_test::run() {
    const char* json_text =
        "{ \"happy\": true, \"pi\": 3.141, \"name\":\"Ulo\", \"integer\":42, \"array\":[ true, 3.141, \"Ulo\", 42 ] }";
    DynamicStructure data = DynamicStructure::FromJson(nlohmann::json::parse(json_text));

    // Reading a member of anything but a structure, or an element of
    // anything but an array, ends the process: each read waits for its kind.
    if (!check_equal(data.IsStructure(), true, "Test Expected the data to become a structure.")) return false;

    if (check_equal(data.GetMember("happy").IsBoolean(), true,
                    "Test Expected the data.GetMember(\"happy\") to be a boolean."))
        check_equal(data.GetMember("happy").AsBoolean(), true, "Test Expected the data[\"happy\"] to be true.");

    if (check_equal(data.GetMember("integer").IsInteger(), true,
                    "Test Expected the data.GetMember(\"integer\") to be a integer."))
        check_equal(data.GetMember("integer").AsInteger() == 42, true, "Test Expected the data[\"integer\"] to be 42.");

    if (check_equal(data.GetMember("pi").IsFloat(), true, "Test Expected the data.GetMember(\"pi\") to be a float."))
        check_close(data.GetMember("pi").AsFloat(), 3.141f, "Test Expected the data[\"pi\"] to be 3.141.");

    if (check_equal(data.GetMember("name").IsString(), true,
                    "Test Expected the data.GetMember(\"name\") to be a string."))
        check_equal(data.GetMember("name").AsString(), std::string("Ulo"),
                    "Test Expected the data[\"name\"] to be \"Ulo\".");

    check_equal(data.GetMember("does_not_exist").IsNil(), true,
                "Test Expected the data.GetMember(\"does_not_exist\") to be a Nil value.");

    DynamicStructure array_data = data.GetMember("array");
    if (!check_equal(array_data.IsArray(), true, "Test Expected the data.GetMember(\"array\") to be an array."))
        return false;
    if (!check_equal(array_data.Size() == 4, true, "Test Expected data[\"array\"] to have a size of 4 elements."))
        return false;

    if (check_equal(array_data.GetElement(0).IsBoolean(), true, "Test Expected the arrayData[0] to be a boolean."))
        check_equal(array_data.GetElement(0).AsBoolean(), true, "Test Expected the arrayData[0] to be true.");
    if (check_equal(array_data.GetElement(1).IsFloat(), true, "Test Expected the arrayData[1] to be a float."))
        check_close(array_data.GetElement(1).AsFloat(), 3.141f, "Test Expected the arrayData[1] to be 3.141.");
    if (check_equal(array_data.GetElement(2).IsString(), true, "Test Expected the arrayData[2] to be a string."))
        check_equal(array_data.GetElement(2).AsString(), std::string("Ulo"),
                    "Test Expected the arrayData[2] to be \"Ulo\".");
    if (check_equal(array_data.GetElement(3).IsInteger(), true, "Test Expected the arrayData[3] to be a integer."))
        check_equal(array_data.GetElement(3).AsInteger() == 42, true, "Test Expected the arrayData[3] to be 42.");
    return true;
}

bool time_from_string_test::run() {
    const time_point a = local_ticks(2001, 1, 1, 0, 0, 0);
    const time_point b = local_ticks(2020, 2, 14, 1, 23, 45);
    const time_point c = local_ticks(2020, 12, 31, 14, 34, 56);
    struct parse_case {
        const char* text;
        const char* format;
        time_point expected;
        const char* message;
    };
    const parse_case parses[] = {
        {"2001-01-01 00:00:00", "%Y-%m-%d %H:%M:%S", a, "mismatched expected a"},
        {"2020-02-14 01:23:45", "%Y-%m-%d %H:%M:%S", b, "mismatched expected b"},
        {"2020-12-31 14:34:56", "%Y-%m-%d %H:%M:%S", c, "mismatched expected c"},
        {"2001-Jan-01 00:00:00", "%Y-%b-%d %H:%M:%S", a, "mismatched expectation d"},
        {"2020-Feb-14 01:23:45", "%Y-%b-%d %H:%M:%S", b, "mismatched expected e"},
        {"2020-Dec-31 14:34:56", "%Y-%b-%d %H:%M:%S", c, "mismatched expected f"},
        {"20010101T000000", "%Y%m%dT%H%M%S", a, "mismatched expectation g"},
        {"20200214T012345", "%Y%m%dT%H%M%S", b, "mismatched expected h"},
        {"20201231T143456", "%Y%m%dT%H%M%S", c, "mismatched expected i"},
    };
    for (const parse_case& item : parses)
        check_equal(time_from_string(item.text, item.format), item.expected, "%s", item.message);

    struct duration_case {
        const char* text;
        duration expected;
        const char* message;
    };
    const duration_case durations[] = {
        {"00:00:00", 0, "mismatched expectation j"},
        {"01:00:00", 36000000000LL, "mismatched expected k"},
        {"00:00:01", 10000000LL, "mismatched expected l"},
    };
    for (const duration_case& item : durations)
        check_equal(duration_from_string(item.text), item.expected, "%s", item.message);
    return true;
}

bool invalid_time_test::run() {
    check_equal(invalid_time(), utc_ticks(1970, 1, 1, 0, 0, 0), "expected invalid_time() to be Jan 1st 1970 00:00:00.");
    return true;
}

bool time_math_test::run() {
    const time_point start = utc_ticks(2001, 1, 1, 4, 0, 0);
    const duration hour = duration_from_string("01:00:00");
    check_equal(start + hour, utc_ticks(2001, 1, 1, 5, 0, 0), "mismatched expectation a");
    check_equal(start - hour, utc_ticks(2001, 1, 1, 3, 0, 0), "mismatched expectation b");
    return true;
}

bool utf8_from_utf16_test::run() {
    struct row {
        wide_string input;
        std::string expected;
        const char* message;
    };
    const row rows[] = {
        {units({'I', 'n', 'b', 'o', 'x'}), "Inbox", "ASCII should come through unchanged"},
        {units({0x0063, 0x0061, 0x0066, 0x00E9, 0x0020, 0x2013, 0x0020, 0x25D0}),
         bytes({0x63, 0x61, 0x66, 0xC3, 0xA9, 0x20, 0xE2, 0x80, 0x93, 0x20, 0xE2, 0x97, 0x90}),
         "characters below U+10000 should use 2 or 3 bytes"},
        {units({0x0061, 0xD83D, 0xDD25, 0x0062}), "a" + fire + "b",
         "a surrogate pair should become one 4-byte character"},
        {units({0x0061, 0xD83D}), "a" + replacement, "a high surrogate at the end should become U+FFFD"},
        {units({0x0061, 0xD83D, 0x0062}), "a" + replacement + "b",
         "a high surrogate with no low surrogate should become U+FFFD"},
        {units({0xDD25, 0x0062}), replacement + "b", "a low surrogate by itself should become U+FFFD"},
        {units({0xDD25, 0xD83D}), replacement + replacement, "surrogates in the wrong order should each become U+FFFD"},
        {units({0xD83D, 0xD83D, 0xDD25}), replacement + fire,
         "a high surrogate followed by a whole pair should give U+FFFD and the pair's character"},
        {units({0xD7FF, 0xE000, 0xFFFF}), bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF}),
         "the characters on either side of the surrogate range, and U+FFFF, should use 3 bytes"},
        {units({0xD800, 0xDC00, 0xDBFF, 0xDFFF}), bytes({0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}),
         "U+10000 and U+10FFFF should use 4 bytes"},
        {wide_string(), std::string(), "empty should stay empty"},
    };
    for (const row& item : rows) check_equal(utf8_from_utf16(item.input), item.expected, "%s", item.message);
    return true;
}

bool utf8_to_utf16_test::run() {
    struct row {
        std::string input;
        wide_string expected;
        const char* message;
    };
    const row rows[] = {
        {"a" + fire + "b", units({0x0061, 0xD83D, 0xDD25, 0x0062}), "a 4-byte character should become a surrogate pair"},
        {old_fire, units({0xD83D, 0xDD25}), "text written by the old conversion should come back as the surrogate pair"},
        {bytes({0x63, 0x61, 0x66, 0xE9}), units({0x0063, 0x0061, 0x0066, 0xFFFD}), "a Latin-1 byte should become U+FFFD"},
    };
    for (const row& item : rows) check_equal(utf8_to_utf16(item.input), item.expected, "%s", item.message);

    const std::string path = "C:\\Users\\" + fire + "\\file.txt";
    check_equal(utf8_from_utf16(utf8_to_utf16(path)), path, "a path should survive the round trip");
    return true;
}

bool utf8_wide_test::run() {
    const wide_string wide = units({'D', 'e', 'p', 'l', 'o', 'y', ' ', 0xD83D, 0xDD25, ' ', 0x2013, ' ', 'S', 'l', 'a',
                                    'c', 'k'});
    const std::string narrow = "Deploy " + fire + " \xE2\x80\x93 Slack";

    check_equal(to_str(wide), narrow, "a wide window title should become valid UTF-8");
    check_equal(to_wstr(narrow), wide, "UTF-8 should become the same wide string");
    check_equal(to_str(wide), narrow, "wl::to_str should convert the same way");
    check_equal(to_str(wide.c_str()), narrow, "wl::to_str should take a wchar_t pointer");
    check_equal(to_str(static_cast<const wide_char*>(nullptr)), std::string(),
                "a null pointer should give an empty string");
    check_equal(to_wstr(narrow), wide, "wl::to_wstr should convert the same way");
    check_equal(to_wstr(bytes({0x63, 0x61, 0x66, 0xE9})), units({0x0063, 0x0061, 0x0066, 0xFFFD}),
                "wl::to_wstr should not throw on a bad byte");
    check_equal(to_wstr(old_fire), units({0xD83D, 0xDD25}), "wl::to_wstr should read what the old conversion wrote");
    check_equal(to_str(units({'D', 'e', 'p', 'l', 'o', 'y', ' ', 0xD83D})), "Deploy " + replacement,
                "a high surrogate at the end should become U+FFFD");
    check_equal(to_str(units({0xDD25, 0xD83D})), replacement + replacement,
                "surrogates in the wrong order should each become U+FFFD");

    wide_char buffer[32] = {'D', 'e', 'p', 'l', 'o', 'y', ' ', 0xD83D, 0xDD25, 0};
    check_equal(to_str(buffer), "Deploy " + fire, "wl::to_str should read a wchar_t buffer as text");
    return true;
}

bool utf8_sanitize_test::run() {
    struct row {
        std::string input;
        std::string expected;
        const char* message;
    };
    const std::string valid = "caf\xC3\xA9 \xE2\x80\x93 " + fire + " " + bytes({0xF4, 0x8F, 0xBF, 0xBF});
    const row rows[] = {
        {valid, valid, "valid UTF-8 should come back unchanged"},
        {old_fire, fire, "two surrogate halves should become the 4-byte character"},
        {bytes({0x61, 0xED, 0xA0, 0xBD, 0x62}), "a" + replacement + "b", "half a surrogate pair should become one U+FFFD"},
        {bytes({0x63, 0x61, 0x66, 0xE9}), "caf" + replacement, "a Latin-1 byte at the end should become U+FFFD"},
        {bytes({0x80, 0x61}), replacement + "a", "a continuation byte with no lead should become U+FFFD"},
        {bytes({0xC0, 0xAF}), replacement, "an overlong form should become U+FFFD"},
        {bytes({0xF4, 0x90, 0x80, 0x80}), replacement, "a value past U+10FFFF should become U+FFFD"},
        {bytes({0xFF}), replacement, "a byte that is never valid should become U+FFFD"},
        {bytes({0x22, 0x61, 0xE2, 0x80, 0x22, 0x2C, 0x22, 0x62, 0xF0, 0x9F, 0x22, 0x0D, 0x0A}),
         bytes({0x22, 0x61}) + replacement + replacement + bytes({0x22, 0x2C, 0x22, 0x62}) + replacement + replacement +
             bytes({0x22, 0x0D, 0x0A}),
         "quotes, commas and line endings should survive"},
        {bytes({0x61, 0x00, 0x62}), bytes({0x61, 0x00, 0x62}), "a NUL should be kept"},
        {std::string(), std::string(), "empty should stay empty"},
        {bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80}), bytes({0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80}),
         "U+D7FF and U+E000, on either side of the surrogate range, are valid"},
        {bytes({0xED, 0xB4, 0xA5, 0xED, 0xA0, 0xBD}), replacement + replacement,
         "surrogate halves in the wrong order should each become U+FFFD"},
        {bytes({0xE0, 0x80, 0xAF}), replacement, "a 3-byte overlong form should become U+FFFD"},
        {bytes({0xF0, 0x80, 0x80, 0xAF}), replacement, "a 4-byte overlong form should become U+FFFD"},
        {bytes({0xF5, 0x80, 0x80, 0x80}), replacement, "an F5 lead is past U+10FFFF and should become U+FFFD"},
        {bytes({0xF8, 0x61}), replacement + "a", "an F8 lead should become U+FFFD"},
        {bytes({0x61, 0xF0, 0x9F}), "a" + replacement + replacement, "a character cut short at the end should not be kept"},
    };
    for (const row& item : rows) check_equal(utf8_sanitize(item.input), item.expected, "%s", item.message);
    return true;
}

bool utf8_truncate_test::run() {
    struct row {
        std::string input;
        std::size_t limit;
        std::string expected;
        const char* message;
    };
    const std::string cut_inside = "ab" + fire + "c";
    const std::string stray_run = "ab" + std::string(8, '\x80');
    const row rows[] = {
        {"abc", 3, "abc", "a short string should come back unchanged"},
        {"abc", 4, "abc", "a short string should come back unchanged"},
        {"abc", 100, "abc", "a short string should come back unchanged"},
        {"abcdef", 3, "abc", "ASCII should be cut at the limit"},
        {"ab" + fire, 6, "ab" + fire, "a string that just fits should be kept whole"},
        {cut_inside, 2, "ab", "a cut inside a character should drop that character"},
        {cut_inside, 3, "ab", "a cut inside a character should drop that character"},
        {cut_inside, 4, "ab", "a cut inside a character should drop that character"},
        {cut_inside, 5, "ab", "a cut inside a character should drop that character"},
        {fire, 0, std::string(), "a limit of zero should give an empty string"},
        {stray_run, 6, bytes({0x61, 0x62, 0x80, 0x80, 0x80, 0x80}),
         "a run of stray continuation bytes should be cut at the limit"},
        {std::string(8, '\x80'), 4, std::string(4, '\x80'),
         "a string of only continuation bytes should not come back empty"},
        {bytes({0x61, 0x80, 0x80, 0x80}), 2, bytes({0x61, 0x80}), "ASCII before a stray byte should be kept"},
        {stray_run, 3, bytes({0x61, 0x62, 0x80}), "ASCII before a short run of stray bytes should be kept"},
        {bytes({0x61, 0xC3, 0xA9, 0x80}), 3, bytes({0x61, 0xC3, 0xA9}),
         "a whole 2-byte character before a stray byte should be kept"},
        {bytes({0x61, 0xE2, 0x80, 0x93, 0x80}), 4, bytes({0x61, 0xE2, 0x80, 0x93}),
         "a whole 3-byte character before a stray byte should be kept"},
        {"a" + fire + "\x80", 5, "a" + fire, "a whole 4-byte character before a stray byte should be kept"},
        {bytes({0x80, 0x80}), 1, bytes({0x80}),
         "a cut that would back up to the start of stray bytes should stay at the limit"},
        {old_fire, 4, bytes({0xED, 0xA0, 0xBD}), "a cut inside the second half should keep the first"},
    };
    for (const row& item : rows)
        check_equal(utf8_truncate(item.input, item.limit), item.expected, "%s", item.message);
    return true;
}

bool csv_escape_test::run() {
    struct row {
        bool escape;
        std::string input;
        std::string expected;
        const char* message;
    };
    const row rows[] = {
        {true, "plain", "plain", "a plain field should not be quoted"},
        {true, "a,b", "\"a,b\"", "a comma should be quoted"},
        {true, "say \"hi\"", "\"say \"\"hi\"\"\"", "quotes should be doubled"},
        {true, "line one\nline two", "\"line one\nline two\"", "a line feed should be quoted"},
        {true, "line one\rline two", "\"line one\rline two\"", "a carriage return should be quoted"},
        {true, "line one\r\nline two", "\"line one\r\nline two\"", "a CR LF should be quoted"},
        {true, "say \"hi\"\nbye", "\"say \"\"hi\"\"\nbye\"", "a quote and a line break together should be quoted once"},
        {false, "\"say \"\"hi\"\"\"", "say \"hi\"", "csv_unescape should undo csv_escape"},
        {false, std::string(), std::string(), "csv_unescape should accept an empty string"},
        {false, "plain", "plain", "csv_unescape should leave an unquoted field alone"},
        {false, "\"", "\"", "csv_unescape should accept a single quote"},
    };
    for (const row& item : rows)
        check_equal(item.escape ? csv_escape(item.input) : csv_unescape(item.input), item.expected, "%s",
                    item.message);
    return true;
}

bool compress_string_gzip_test::run() {
    const std::string input = std::string("first row\r\n") + '\0' + "second row " + fire + "\r\n";
    const std::size_t capacity = input.size() * 2 + 64;
    std::vector<char> compressed(capacity);
    std::size_t size = capacity;
    if (!compress_string_gzip(input, compressed.data(), size)) {
        fail("compress_string_gzip should succeed");
        return false;
    }

    std::vector<char> inflated(capacity);
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) {
        fail("the gzip data should inflate");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(inflated.data());
    stream.avail_out = static_cast<uInt>(inflated.size());
    const int result = inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        fail("the gzip data should inflate");
        return false;
    }
    check_equal(std::string(inflated.data(), produced), input,
                "every byte should survive, including the ones after a NUL");
    return true;
}

}  // namespace tests
}  // namespace wl
