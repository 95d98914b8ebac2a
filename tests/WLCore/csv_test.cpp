#include <gtest/gtest.h>

#include <string>

#include "WLCore/csv.h"

namespace {

using wl::csv_escape;
using wl::csv_unescape;

struct field_case {
    std::string field;
    std::string expected;
};

TEST(CsvEscapeTest, QuotesOnlyFieldsWithQuoteCommaOrLineBreak) {
    const field_case cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line one\nline two", "\"line one\nline two\""},
        {"line one\rline two", "\"line one\rline two\""},
        {"line one\r\nline two", "\"line one\r\nline two\""},
        {"say \"hi\"\nbye", "\"say \"\"hi\"\"\nbye\""},
        {"\"", "\"\"\"\""},
        {"\"\"", "\"\"\"\"\"\""},
        {",", "\",\""},
        {"tab\tand semicolon;", "tab\tand semicolon;"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
        {std::string("nul\0,comma", 10), "\"" + std::string("nul\0,comma", 10) + "\""},
        {"caf\xC3\xA9 \xF0\x9F\x94\xA5", "caf\xC3\xA9 \xF0\x9F\x94\xA5"},
    };
    for (const field_case& c : cases) EXPECT_EQ(csv_escape(c.field), c.expected) << c.field;
}

TEST(CsvUnescapeTest, RemovesOneLevelOfQuoting) {
    const field_case cases[] = {
        {"\"say \"\"hi\"\"\"", "say \"hi\""},
        {"", ""},
        {"plain", "plain"},
        {"\"", "\""},
        {"\"\"", ""},
        {"\"a,b\"", "a,b"},
        {"\"\"\"\"", "\""},
        {"\"\"\"\"\"\"", "\"\""},
        // Unquoted fields still lose the doubling of their quotes.
        {"a\"\"b", "a\"b"},
        {"a\"\"\"\"b", "a\"\"b"},
        // A quote at one end only is not a quoted field.
        {"\"open", "\"open"},
        {"close\"", "close\""},
        {"\"x", "\"x"},
    };
    for (const field_case& c : cases) EXPECT_EQ(csv_unescape(c.field), c.expected) << c.field;
}

TEST(CsvUnescapeTest, UndoesEscapeOfAnyField) {
    const std::string fields[] = {
        "plain", "", "a,b", "say \"hi\"", "\"", "\"\"", "\"quoted\"", "line\r\nbreak", "\"\"\"", "a\"\"b,",
        std::string("nul\0\"", 5),
    };
    for (const std::string& field : fields) EXPECT_EQ(csv_unescape(csv_escape(field)), field) << field;
}

}  // namespace
