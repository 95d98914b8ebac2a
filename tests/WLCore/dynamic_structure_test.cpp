#include "WLCore/wl_dynamic_structure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/data_folder_guard.h"

namespace wl {
namespace {

using DS = DynamicStructure;

DS make_float(float value) {
    DS result;
    result.SetFloat(value);
    return result;
}

std::string write(const DS& value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

DS from_text(const std::string& json_text) {
    return DS::FromJson(nlohmann::json::parse(json_text));
}

// A pattern that matches `text` literally under both of GoogleTest's regex
// flavours (the Windows one knows no brackets or groups).
std::string literally(const std::string& text) {
    std::string pattern;
    for (const char character : text) {
        const bool plain = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
                           (character >= '0' && character <= '9') || character == ' ';
        if (character == '\n') {
            continue;
        }
        pattern.push_back(plain ? character : '.');
    }
    return pattern;
}

// ---------------------------------------------------------------- construction

TEST(DynamicStructureConstruction, EachConstructorGivesItsKind) {
    EXPECT_EQ(DS().GetType(), DS::NilType);
    EXPECT_EQ(DS(std::string("text")).GetType(), DS::StringType);
    EXPECT_EQ(DS(42).GetType(), DS::IntegerType);
    EXPECT_EQ(DS(std::int64_t{-5}).GetType(), DS::IntegerType);
    EXPECT_EQ(DS(7u).GetType(), DS::IntegerType);
    EXPECT_EQ(DS(true).GetType(), DS::BooleanType);
}

TEST(DynamicStructureConstruction, StringLiteralIsTextNotBoolean) {
    const DS value("abc");
    EXPECT_EQ(value.GetType(), DS::StringType);
    EXPECT_EQ(value.AsString(), "abc");
}

TEST(DynamicStructureConstruction, KindNumbersAreFixed) {
    EXPECT_EQ(static_cast<int>(DS::NilType), 0);
    EXPECT_EQ(static_cast<int>(DS::IntegerType), 1);
    EXPECT_EQ(static_cast<int>(DS::FloatType), 2);
    EXPECT_EQ(static_cast<int>(DS::BooleanType), 3);
    EXPECT_EQ(static_cast<int>(DS::StringType), 4);
    EXPECT_EQ(static_cast<int>(DS::ArrayType), 5);
    EXPECT_EQ(static_cast<int>(DS::StructureType), 6);
}

TEST(DynamicStructureConstruction, KindTestsAgreeWithTheKind) {
    DS array;
    array.PushValue(DS(1));
    DS structure;
    structure.AddMember("a", DS(1));
    const std::vector<DS> values = {DS(), DS(1), make_float(1.0f), DS(true), DS("x"), array, structure};
    for (const DS& value : values) {
        EXPECT_EQ(value.IsNil(), value.GetType() == DS::NilType);
        EXPECT_EQ(value.IsInteger(), value.GetType() == DS::IntegerType);
        EXPECT_EQ(value.IsFloat(), value.GetType() == DS::FloatType);
        EXPECT_EQ(value.IsBoolean(), value.GetType() == DS::BooleanType);
        EXPECT_EQ(value.IsString(), value.GetType() == DS::StringType);
        EXPECT_EQ(value.IsArray(), value.GetType() == DS::ArrayType);
        EXPECT_EQ(value.IsStructure(), value.GetType() == DS::StructureType);
    }
}

// ---------------------------------------------------------------- copies

TEST(DynamicStructureCopy, CopyIsDeep) {
    DS original;
    original.AddMember("list", DS()).PushValue(DS("first"));
    DS copy(original);
    copy.GetMember("list").PushValue(DS("second"));
    copy.GetMember("list").GetElement(0).Clear();
    copy.GetMember("list").GetElement(0).SetString("changed");

    ASSERT_EQ(original.FindMember("list").Size(), 1u);
    EXPECT_EQ(original.FindMember("list").GetElement(0).AsString(), "first");
    EXPECT_EQ(copy.FindMember("list").Size(), 2u);
}

TEST(DynamicStructureCopy, AssignmentReplacesTheOldValueDeeply) {
    DS target;
    target.PushValue(DS(1));
    DS source;
    source.AddMember("k", DS("v"));
    target = source;
    source.GetMember("k").SetString("other");

    ASSERT_TRUE(target.IsStructure());
    EXPECT_EQ(target.FindMember("k").AsString(), "v");
}

TEST(DynamicStructureCopy, AssigningAPartOfItselfKeepsThePart) {
    DS value;
    DS nested;
    nested.PushValue(DS("deep"));
    value.PushValue(nested);

    value = value.GetElement(0);
    ASSERT_TRUE(value.IsArray());
    ASSERT_EQ(value.Size(), 1u);
    EXPECT_EQ(value.GetElement(0).AsString(), "deep");

    DS structure;
    structure.AddMember("s", DS("kept"));
    structure = structure.FindMember("s");
    EXPECT_EQ(structure.AsString(), "kept");
}

TEST(DynamicStructureCopy, SelfAssignmentKeepsTheValue) {
    DS value;
    value.AddMember("a", DS(1));
    DS& alias = value;
    value = alias;
    EXPECT_EQ(value.FindMember("a").AsInteger(), 1);
}

TEST(DynamicStructureCopy, ClearLeavesNil) {
    DS value;
    value.AddMember("a", DS("x"));
    value.Clear();
    EXPECT_TRUE(value.IsNil());
    EXPECT_EQ(value.Size(), 0u);
}

// ---------------------------------------------------------------- setters

TEST(DynamicStructureSetters, SetIntoNilOrSameKind) {
    DS value;
    value.SetInteger(5);
    EXPECT_EQ(value.GetType(), DS::IntegerType);
    value.SetInteger(-9);
    EXPECT_EQ(value.AsInteger(), -9);

    DS text;
    text.SetString("a");
    text.SetString("b");
    EXPECT_EQ(text.AsString(), "b");

    DS flag;
    flag.SetBoolean(true);
    EXPECT_TRUE(flag.AsBoolean());

    DS number;
    number.SetFloat(2.5f);
    EXPECT_EQ(number.AsFloat(), 2.5f);
}

// A setter on a value of another kind is not fatal: the value is replaced.
TEST(DynamicStructureSetters, OtherKindIsReplacedWithoutEndingTheProcess) {
    DS value;
    value.PushValue(DS("element"));
    value.SetString("now text");
    EXPECT_EQ(value.GetType(), DS::StringType);
    EXPECT_EQ(value.AsString(), "now text");

    value.SetInteger(3);
    EXPECT_EQ(value.GetType(), DS::IntegerType);
    value.SetBoolean(false);
    EXPECT_EQ(value.GetType(), DS::BooleanType);
    value.SetFloat(1.0f);
    EXPECT_EQ(value.GetType(), DS::FloatType);
}

// ---------------------------------------------------------------- conversions

struct conversion_row {
    const char* name;
    DS value;
    std::int64_t as_integer;
    float as_float;
    const char* as_string;
    bool as_boolean;
};

TEST(DynamicStructureConversion, TableOfScalarConversions) {
    const std::vector<conversion_row> rows = {
        {"nil", DS(), 0, 0.0f, "", false},
        {"integer 42", DS(42), 42, 42.0f, "42", true},
        {"integer -7", DS(-7), -7, -7.0f, "-7", true},
        {"integer 0", DS(0), 0, 0.0f, "0", false},
        {"float 3.141", make_float(3.141f), 3, 3.141f, "3.141", true},
        {"float -2.7", make_float(-2.7f), -2, -2.7f, "-2.7", true},
        {"float 0.1", make_float(0.1f), 0, 0.1f, "0.1", true},
        {"float 1e20", make_float(1e20f), std::numeric_limits<std::int64_t>::max(), 1e20f, "1e+20", true},
        {"float tiny positive", make_float(0.000005f), 0, 0.000005f, "5e-06", false},
        {"float tiny negative", make_float(-0.000005f), 0, -0.000005f, "-5e-06", false},
        {"float zero", make_float(0.0f), 0, 0.0f, "0", false},
        {"float 0.0001", make_float(0.0001f), 0, 0.0001f, "0.0001", true},
        {"float 0.00001", make_float(0.00001f), 0, 0.00001f, "1e-05", false},
        {"float -0.00001", make_float(-0.00001f), 0, -0.00001f, "-1e-05", false},
        {"float 0.0000101", make_float(0.0000101f), 0, 0.0000101f, "1.01e-05", true},
        {"boolean true", DS(true), 1, 1.0f, "true", true},
        {"boolean false", DS(false), 0, 0.0f, "false", false},
        {"text 12abc", DS("12abc"), 12, 12.0f, "12abc", false},
        {"text blank 7", DS(" 7"), 7, 7.0f, " 7", false},
        {"text letters", DS("abc"), 0, 0.0f, "abc", false},
        {"text 1", DS("1"), 1, 1.0f, "1", true},
        {"text true", DS("true"), 0, 0.0f, "true", true},
        {"text True", DS("True"), 0, 0.0f, "True", false},
        {"text yes", DS("yes"), 0, 0.0f, "yes", false},
        {"text 3.5", DS("3.5"), 3, 3.5f, "3.5", false},
        {"text -42", DS("-42"), -42, -42.0f, "-42", false},
        {"text blank only", DS(" "), 0, 0.0f, " ", false},
        {"text too big", DS("99999999999999999999"), std::numeric_limits<std::int64_t>::max(), 1e20f,
         "99999999999999999999", false},
    };
    for (const conversion_row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.value.AsInteger(), row.as_integer);
        EXPECT_FLOAT_EQ(row.value.AsFloat(), row.as_float);
        EXPECT_EQ(row.value.AsString(), row.as_string);
        EXPECT_EQ(row.value.AsBoolean(), row.as_boolean);
    }
}

TEST(DynamicStructureConversion, ConversionsLeaveTheReceiverUnchanged) {
    const DS text("12abc");
    (void)text.AsInteger();
    (void)text.AsFloat();
    (void)text.AsBoolean();
    EXPECT_EQ(text.GetType(), DS::StringType);
    EXPECT_EQ(text.AsString(), "12abc");

    const DS number = make_float(-2.7f);
    (void)number.AsString();
    (void)number.AsInteger();
    EXPECT_EQ(number.GetType(), DS::FloatType);
}

// Outside data can be checked without any risk of ending the process
// before a conversion that would be fatal.
TEST(DynamicStructureConversion, EmptyTextCanBeTestedBeforeReadingANumber) {
    const DS empty("");
    ASSERT_TRUE(empty.IsString());
    EXPECT_TRUE(empty.AsString().empty());
    EXPECT_FALSE(empty.AsBoolean());
}

TEST(DynamicStructureConversion, IntegerExtremesAsText) {
    DS low;
    low.SetInteger(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(low.AsString(), "-9223372036854775808");
    DS high;
    high.SetInteger(std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(high.AsString(), "9223372036854775807");
}

// Floats from the outside (a huge JSON number, NaN) must not make AsInteger
// undefined.
TEST(DynamicStructureConversion, NonFiniteAndHugeFloatsSaturateAsInteger) {
    EXPECT_EQ(make_float(std::numeric_limits<float>::infinity()).AsInteger(),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(make_float(-std::numeric_limits<float>::infinity()).AsInteger(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(make_float(-1e30f).AsInteger(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(make_float(std::nanf("")).AsInteger(), 0);
}

// ---------------------------------------------------------------- containers

TEST(DynamicStructureArray, PushIntoNilMakesAnArray) {
    DS array;
    DS& element = array.PushValue(DS(1));
    EXPECT_TRUE(array.IsArray());
    EXPECT_EQ(array.Size(), 1u);
    element.SetInteger(10);
    EXPECT_EQ(array.GetElement(0).AsInteger(), 10);
}

TEST(DynamicStructureArray, PushCopiesTheValue) {
    DS array;
    DS source;
    source.PushValue(DS("a"));
    array.PushValue(source);
    source.PushValue(DS("b"));
    EXPECT_EQ(array.GetElement(0).Size(), 1u);
}

TEST(DynamicStructureArray, PushOwnElementKeepsBoth) {
    DS array;
    array.PushValue(DS("one"));
    for (int round = 0; round < 20; ++round) {
        array.PushValue(array.GetElement(0));
    }
    ASSERT_EQ(array.Size(), 21u);
    EXPECT_EQ(array.GetElement(20).AsString(), "one");
}

TEST(DynamicStructureArray, ElementsKeepTheirOrder) {
    DS array;
    for (int index = 0; index < 5; ++index) {
        array.PushValue(DS(index * 10));
    }
    for (std::size_t index = 0; index < 5; ++index) {
        EXPECT_EQ(array.GetElement(index).AsInteger(), static_cast<std::int64_t>(index * 10));
    }
    const DS& constant = array;
    EXPECT_EQ(constant.GetElement(4).AsInteger(), 40);
}

TEST(DynamicStructureStructure, AddMemberIntoNilMakesAStructure) {
    DS structure;
    DS& member = structure.AddMember("a", DS(1));
    EXPECT_TRUE(structure.IsStructure());
    member.SetInteger(2);
    EXPECT_EQ(structure.FindMember("a").AsInteger(), 2);
}

TEST(DynamicStructureStructure, AddMemberAcceptsNilValues) {
    DS structure;
    structure.AddMember("empty", DS());
    EXPECT_EQ(structure.Size(), 1u);
    EXPECT_TRUE(structure.FindMember("empty").IsNil());
}

TEST(DynamicStructureStructure, SetMemberReplacesAnExistingMember) {
    DS structure;
    structure.AddMember("a", DS(1));
    DS& replaced = structure.SetMember("a", DS("text"));
    EXPECT_EQ(structure.Size(), 1u);
    EXPECT_EQ(replaced.AsString(), "text");
    EXPECT_EQ(structure.FindMember("a").GetType(), DS::StringType);

    DS fresh;
    fresh.SetMember("b", DS(true));
    EXPECT_TRUE(fresh.IsStructure());
    EXPECT_TRUE(fresh.FindMember("b").AsBoolean());
}

TEST(DynamicStructureStructure, SetMemberFromAnotherMemberOfTheSameStructure) {
    DS structure;
    structure.AddMember("a", DS("from a"));
    for (int index = 0; index < 50; ++index) {
        structure.SetMember("m" + std::to_string(index), structure.FindMember("a"));
    }
    structure.SetMember("a", structure.FindMember("a"));
    EXPECT_EQ(structure.Size(), 51u);
    EXPECT_EQ(structure.FindMember("m49").AsString(), "from a");
    EXPECT_EQ(structure.FindMember("a").AsString(), "from a");
}

TEST(DynamicStructureStructure, NamesAreCaseSensitive) {
    DS structure;
    structure.AddMember("Key", DS(1));
    structure.AddMember("key", DS(2));
    EXPECT_EQ(structure.Size(), 2u);
    EXPECT_EQ(structure.FindMember("Key").AsInteger(), 1);
    EXPECT_EQ(structure.FindMember("key").AsInteger(), 2);
    EXPECT_TRUE(structure.FindMember("KEY").IsNil());
}

TEST(DynamicStructureStructure, FindMemberMissesGiveNil) {
    const DS nil;
    EXPECT_TRUE(nil.FindMember("x").IsNil());
    DS structure;
    structure.AddMember("a", DS(1));
    EXPECT_TRUE(structure.FindMember("x").IsNil());
    EXPECT_EQ(&structure.FindMember("x"), &nil.FindMember("y"));
}

TEST(DynamicStructureStructure, GetMemberMissIsNilAndForgetsWrites) {
    DS structure;
    structure.AddMember("a", DS(1));
    DS& miss = structure.GetMember("x");
    EXPECT_TRUE(miss.IsNil());
    miss.PushValue(DS("lost"));
    EXPECT_EQ(structure.Size(), 1u);
    EXPECT_TRUE(structure.FindMember("x").IsNil());
    EXPECT_TRUE(structure.GetMember("x").IsNil());
    EXPECT_TRUE(structure.GetMember("y").IsNil());
}

TEST(DynamicStructureStructure, GetMemberHitChangesInPlace) {
    DS structure;
    structure.AddMember("list", DS());
    structure.GetMember("list").PushValue(DS(5));
    EXPECT_EQ(structure.FindMember("list").Size(), 1u);
}

TEST(DynamicStructureStructure, MembersVisitsEachPairOnce) {
    DS structure;
    const std::map<std::string, std::int64_t> expected = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};
    for (const auto& pair : expected) {
        structure.AddMember(pair.first, DS(pair.second));
    }
    std::map<std::string, std::int64_t> seen;
    for (const auto& member : structure.Members()) {
        EXPECT_TRUE(seen.emplace(member.first, member.second.AsInteger()).second) << member.first;
    }
    EXPECT_EQ(seen, expected);

    for (auto& member : structure.Members()) {
        member.second.SetInteger(0);
    }
    EXPECT_EQ(structure.FindMember("c").AsInteger(), 0);
}

TEST(DynamicStructureSize, CountsOnlyContainers) {
    EXPECT_EQ(DS().Size(), 0u);
    EXPECT_EQ(DS(5).Size(), 0u);
    EXPECT_EQ(DS("text").Size(), 0u);
    EXPECT_EQ(make_float(1.0f).Size(), 0u);
    EXPECT_EQ(DS(true).Size(), 0u);
    DS array;
    array.PushValue(DS(1));
    array.PushValue(DS(2));
    EXPECT_EQ(array.Size(), 2u);
    DS structure;
    structure.AddMember("a", DS(1));
    EXPECT_EQ(structure.Size(), 1u);
}

// Misses on several threads at once: each sees Nil, whatever the others
// wrote into their own results.
TEST(DynamicStructureStructure, ConcurrentMissesStayNil) {
    DS structure;
    structure.AddMember("a", DS(1));
    constexpr int rounds = 2000;
    std::vector<int> non_nil(4, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&structure, &non_nil, thread] {
            for (int round = 0; round < rounds; ++round) {
                const DS& found = structure.FindMember("missing");
                DS& miss = structure.GetMember("missing");
                if (!found.IsNil() || !miss.IsNil()) {
                    ++non_nil[thread];
                }
                miss.SetInteger(round);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int count : non_nil) {
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(structure.Size(), 1u);
}

// A thread's miss value outlives the thread: a reference taken on a worker
// that has ended still reads what the worker left in it (a thread_local value
// would have been destroyed at the thread's exit).
TEST(DynamicStructureStructure, MissValueOfAnEndedThreadStaysUsable) {
    DS structure;
    structure.AddMember("a", DS(1));
    DS* left_behind = nullptr;
    std::thread worker([&] {
        DS& miss = structure.GetMember("missing");
        miss.SetString(std::string(200, 'w'));  // held on the heap
        left_behind = &miss;
    });
    worker.join();
    ASSERT_NE(left_behind, nullptr);
    ASSERT_TRUE(left_behind->IsString());
    EXPECT_EQ(left_behind->AsString(), std::string(200, 'w'));
}

// ---------------------------------------------------------------- FromJson

struct integer_row {
    const char* json;
    std::int64_t expected;
};

TEST(DynamicStructureFromJson, IntegersGoThroughThirtyTwoBits) {
    const std::vector<integer_row> rows = {
        {"1", 1},
        {"-1", -1},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"2147483648", -2147483648LL},
        {"-2147483649", 2147483647},
        {"3000000000", -1294967296},
        {"4294967297", 1},
        {"9223372036854775807", -1},
        {"9223372036854775808", 0},
        {"18446744073709551615", -1},
        {"-9223372036854775808", 0},
    };
    for (const integer_row& row : rows) {
        SCOPED_TRACE(row.json);
        const DS value = from_text(row.json);
        ASSERT_EQ(value.GetType(), DS::IntegerType);
        EXPECT_EQ(value.AsInteger(), row.expected);
    }
}

TEST(DynamicStructureFromJson, NumbersWithFractionOrExponentAreFloats) {
    const DS one_point_zero = from_text("1.0");
    EXPECT_EQ(one_point_zero.GetType(), DS::FloatType);
    EXPECT_EQ(one_point_zero.AsFloat(), 1.0f);
    EXPECT_EQ(from_text("1").GetType(), DS::IntegerType);
    EXPECT_EQ(from_text("1e2").GetType(), DS::FloatType);
    EXPECT_EQ(from_text("1e2").AsFloat(), 100.0f);
    EXPECT_EQ(from_text("0.1").AsFloat(), 0.1f);
    // Beyond the unsigned 64-bit range the parser itself reads a double.
    EXPECT_EQ(from_text("18446744073709551616").GetType(), DS::FloatType);
}

TEST(DynamicStructureFromJson, NumbersBeyondTheFloatRange) {
    const DS huge = from_text("1e300");
    ASSERT_EQ(huge.GetType(), DS::FloatType);
    EXPECT_TRUE(std::isinf(huge.AsFloat()));
    EXPECT_GT(huge.AsFloat(), 0.0f);
    EXPECT_EQ(huge.AsInteger(), std::numeric_limits<std::int64_t>::max());
    const DS negative = from_text("-1e300");
    EXPECT_TRUE(std::isinf(negative.AsFloat()));
    EXPECT_LT(negative.AsFloat(), 0.0f);
    // Just above the largest float still rounds to it.
    const DS edge = DS::FromJson(nlohmann::json(static_cast<double>(std::numeric_limits<float>::max()) * (1 + 1e-9)));
    EXPECT_EQ(edge.AsFloat(), std::numeric_limits<float>::max());
    const DS tiny = from_text("1e-300");
    EXPECT_EQ(tiny.AsFloat(), 0.0f);
    const DS not_a_number = DS::FromJson(nlohmann::json(std::nan("")));
    EXPECT_EQ(not_a_number.GetType(), DS::FloatType);
    EXPECT_TRUE(std::isnan(not_a_number.AsFloat()));
}

TEST(DynamicStructureFromJson, ScalarsKeepTheirKind) {
    EXPECT_EQ(from_text("true").GetType(), DS::BooleanType);
    EXPECT_TRUE(from_text("true").AsBoolean());
    EXPECT_FALSE(from_text("false").AsBoolean());
    EXPECT_EQ(from_text("null").GetType(), DS::NilType);
    const DS text = from_text("\"h\\u00e9llo\\n\"");
    ASSERT_EQ(text.GetType(), DS::StringType);
    EXPECT_EQ(text.AsString(), "h\xC3\xA9llo\n");
    EXPECT_EQ(from_text("\"\"").AsString(), "");
}

TEST(DynamicStructureFromJson, NullInsideAnArrayIsLeftOut) {
    const DS array = from_text("[null, 1, null, \"a\", null]");
    ASSERT_TRUE(array.IsArray());
    ASSERT_EQ(array.Size(), 2u);
    EXPECT_EQ(array.GetElement(0).AsInteger(), 1);
    EXPECT_EQ(array.GetElement(1).AsString(), "a");

    const DS only_nulls = from_text("[null, null]");
    EXPECT_TRUE(only_nulls.IsArray());
    EXPECT_EQ(only_nulls.Size(), 0u);
}

TEST(DynamicStructureFromJson, NullsLeftOutOfAListAreLogged) {
    wl::tests::data_folder_guard data;
    wl::tests::scoped_debug_log log;
    from_text("{\"whitelist\": [\"a\", null, \"b\", null]}");
    EXPECT_NE(log.contents().find("[DynamicStructure::FromJson] left out 2 null element(s) of a list of 4\n"),
              std::string::npos)
        << log.contents();
    from_text("[1, 2, [3]]");
    EXPECT_EQ(log.contents().find("left out 0"), std::string::npos);
}

TEST(DynamicStructureFromJson, NullMemberIsKept) {
    const DS structure = from_text("{\"a\": null, \"b\": 2}");
    ASSERT_TRUE(structure.IsStructure());
    EXPECT_EQ(structure.Size(), 2u);
    EXPECT_TRUE(structure.FindMember("a").IsNil());
    EXPECT_EQ(structure.FindMember("b").AsInteger(), 2);
}

TEST(DynamicStructureFromJson, EmptyContainersKeepTheirKind) {
    const DS empty_object = from_text("{}");
    EXPECT_EQ(empty_object.GetType(), DS::StructureType);
    EXPECT_EQ(empty_object.Size(), 0u);
    const DS empty_array = from_text("[]");
    EXPECT_EQ(empty_array.GetType(), DS::ArrayType);
    EXPECT_EQ(empty_array.Size(), 0u);
}

TEST(DynamicStructureFromJson, NestedArraysAndObjects) {
    const DS value = from_text("[[1, [2, []]], [], {\"k\": [true, {\"deep\": \"x\"}]}]");
    ASSERT_TRUE(value.IsArray());
    ASSERT_EQ(value.Size(), 3u);
    const DS& first = value.GetElement(0);
    ASSERT_TRUE(first.IsArray());
    EXPECT_EQ(first.GetElement(0).AsInteger(), 1);
    EXPECT_EQ(first.GetElement(1).GetElement(0).AsInteger(), 2);
    EXPECT_TRUE(first.GetElement(1).GetElement(1).IsArray());
    EXPECT_EQ(first.GetElement(1).GetElement(1).Size(), 0u);
    EXPECT_TRUE(value.GetElement(1).IsArray());
    const DS& object = value.GetElement(2);
    EXPECT_EQ(object.FindMember("k").GetElement(1).FindMember("deep").AsString(), "x");
}

TEST(DynamicStructureFromJson, ObjectMembersAreAllThere) {
    const DS value = from_text("{\"z\": 1, \"a\": 2, \"m\": {\"x\": \"y\"}}");
    EXPECT_EQ(value.Size(), 3u);
    EXPECT_EQ(value.FindMember("z").AsInteger(), 1);
    EXPECT_EQ(value.FindMember("a").AsInteger(), 2);
    EXPECT_EQ(value.FindMember("m").FindMember("x").AsString(), "y");
}

TEST(DynamicStructureFromJson, BinaryValuesBecomeNil) {
    const nlohmann::json binary = nlohmann::json::binary({1, 2, 3});
    EXPECT_TRUE(DS::FromJson(binary).IsNil());
}

// A hostile reply nesting far deeper than any real one must not exhaust the
// stack: containers below the limit are cut off as Nil.
TEST(DynamicStructureFromJson, VeryDeepNestingIsCutOff) {
    const int depth = 20000;
    const std::string text = std::string(depth, '[') + std::string(depth, ']');
    const DS value = from_text(text);
    int levels = 0;
    const DS* level = &value;
    while (level->IsArray() && level->Size() == 1 && levels < depth) {
        level = &level->GetElement(0);
        ++levels;
    }
    EXPECT_EQ(levels, DS::max_json_depth - 1);
    EXPECT_TRUE(level->IsArray());
    EXPECT_EQ(level->Size(), 0u);

    std::string objects;
    for (int index = 0; index < depth; ++index) {
        objects += "{\"a\":";
    }
    objects += "1" + std::string(depth, '}');
    const DS structure = from_text(objects);
    int object_levels = 0;
    const DS* object_level = &structure;
    while (object_level->IsStructure() && object_levels < depth) {
        object_level = &object_level->FindMember("a");
        ++object_levels;
    }
    EXPECT_EQ(object_levels, DS::max_json_depth);
    EXPECT_TRUE(object_level->IsNil());
    // The cut-off value can still be copied and written.
    const DS copy = structure;
    EXPECT_FALSE(write(copy).empty());
}

TEST(DynamicStructureFromJson, NestingUpToTheLimitIsKept) {
    const int depth = DS::max_json_depth;
    const std::string text = std::string(depth, '[') + "1" + std::string(depth, ']');
    const DS value = from_text(text);
    const DS* level = &value;
    for (int index = 0; index < depth; ++index) {
        ASSERT_TRUE(level->IsArray()) << index;
        level = &level->GetElement(0);
    }
    EXPECT_EQ(level->AsInteger(), 1);
}

// ---------------------------------------------------------------- writer

TEST(DynamicStructureWriter, Scalars) {
    EXPECT_EQ(write(DS()), "null");
    EXPECT_EQ(write(DS(-12)), "-12");
    EXPECT_EQ(write(DS(true)), "true");
    EXPECT_EQ(write(DS(false)), "false");
    EXPECT_EQ(write(make_float(1.5f)), "1.50000");
    EXPECT_EQ(write(make_float(-0.25f)), "-0.25000");
    EXPECT_EQ(write(make_float(0.0f)), "0.00000");
    EXPECT_EQ(write(DS("plain")), "\"plain\"");
}

TEST(DynamicStructureWriter, TheDocumentedExample) {
    DS structure;
    structure.AddMember("a", DS(1));
    DS& list = structure.AddMember("b", DS());
    list.PushValue(DS(1));
    list.PushValue(DS(2));
    const std::string text = write(structure);
    const std::string a_first = "{\n\t\"a\":1,\n\t\"b\":[\n\t\t1,\n\t\t2\n\t]\n}";
    const std::string b_first = "{\n\t\"b\":[\n\t\t1,\n\t\t2\n\t],\n\t\"a\":1\n}";
    EXPECT_TRUE(text == a_first || text == b_first) << text;
}

TEST(DynamicStructureWriter, EmptyContainers) {
    EXPECT_EQ(write(from_text("{}")), "{\n}");
    EXPECT_EQ(write(from_text("[]")), "[\n]");
    EXPECT_EQ(write(from_text("{\"e\":{}}")), "{\n\t\"e\":{\n\t}\n}");
    EXPECT_EQ(write(from_text("[[],{}]")), "[\n\t[\n\t],\n\t{\n\t}\n]");
}

TEST(DynamicStructureWriter, NestedIndentation) {
    EXPECT_EQ(write(from_text("[[[\"x\"]]]")), "[\n\t[\n\t\t[\n\t\t\t\"x\"\n\t\t]\n\t]\n]");
}

TEST(DynamicStructureWriter, StreamKeepsFixedPrecisionFiveAfterAFloat) {
    std::ostringstream stream;
    stream << make_float(2.0f);
    stream << " " << 3.14159265;
    EXPECT_EQ(stream.str(), "2.00000 3.14159");
}

TEST(DynamicStructureWriter, IntegersIgnoreTheStreamsNumberBase) {
    std::ostringstream stream;
    stream << std::hex << DS(255);
    EXPECT_EQ(stream.str(), "255");
}

TEST(DynamicStructureWriter, NonFiniteFloatsAreWrittenAsNull) {
    DS structure;
    structure.AddMember("inf", make_float(std::numeric_limits<float>::infinity()));
    structure.AddMember("nan", make_float(std::nanf("")));
    const std::string text = write(structure);
    const nlohmann::json parsed = nlohmann::json::parse(text);
    EXPECT_TRUE(parsed.at("inf").is_null());
    EXPECT_TRUE(parsed.at("nan").is_null());
}

TEST(DynamicStructureWriter, TextsNeedingEscapesReadBackTheSame) {
    const std::vector<std::string> texts = {
        "quote \" inside", "back\\slash", "line\nfeed", "tab\tand\rreturn", std::string("nul\0byte", 8),
        "\x01\x1f control", "\b\f", "UTF-8 \xC3\xA9\xE2\x82\xAC", "slash / stays", "\x7f delete",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        DS structure;
        structure.AddMember(text, DS(text));
        const std::string written = write(structure);
        const nlohmann::json parsed = nlohmann::json::parse(written);
        ASSERT_TRUE(parsed.is_object());
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed.begin().key(), text);
        EXPECT_EQ(parsed.begin().value().get<std::string>(), text);
    }
    EXPECT_EQ(write(DS("a\"b\\c\nd\x01")), "\"a\\\"b\\\\c\\nd\\u0001\"");
    EXPECT_EQ(write(DS("\xC3\xA9")), "\"\xC3\xA9\"");
}

TEST(DynamicStructureWriter, RoundTripThroughTheParser) {
    const std::string original =
        "{\"name\":\"x\",\"count\":3,\"on\":false,\"list\":[\"a\",\"b\"],\"inner\":{\"n\":null,\"f\":0.5}}";
    const DS first = from_text(original);
    const DS second = from_text(write(first));
    EXPECT_EQ(nlohmann::json::parse(write(first)), nlohmann::json::parse(write(second)));
    EXPECT_EQ(second.FindMember("inner").FindMember("f").AsFloat(), 0.5f);
    EXPECT_TRUE(second.FindMember("inner").FindMember("n").IsNil());
    EXPECT_EQ(second.FindMember("list").GetElement(1).AsString(), "b");
}

TEST(DynamicStructureWriter, TwoThreadsWriteAtOnce) {
    const DS deep = from_text("[[[[1]]],[[2]]]");
    const DS flat = from_text("{\"a\":[1,2,3]}");
    const std::string deep_text = write(deep);
    const std::string flat_text = write(flat);
    int mismatches = 0;
    std::thread other([&] {
        for (int round = 0; round < 500; ++round) {
            if (write(deep) != deep_text) {
                ++mismatches;
            }
        }
    });
    int own_mismatches = 0;
    for (int round = 0; round < 500; ++round) {
        if (write(flat) != flat_text) {
            ++own_mismatches;
        }
    }
    other.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(own_mismatches, 0);
}

// ---------------------------------------------------------------- fatal misuse

#if GTEST_HAS_DEATH_TEST

class DynamicStructureMisuse : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    static DS array() {
        DS value;
        value.PushValue(DS(1));
        return value;
    }
    static DS structure() {
        DS value;
        value.AddMember("a", DS(1));
        return value;
    }
};

TEST_F(DynamicStructureMisuse, ConvertingContainersEndsTheProcess) {
    EXPECT_DEATH(array().AsInteger(), literally("Cannot convert this type(5) to an integer."));
    EXPECT_DEATH(structure().AsInteger(), literally("Cannot convert this type(6) to an integer."));
    EXPECT_DEATH(array().AsFloat(), literally("Cannot convert this type(5) to a float."));
    EXPECT_DEATH(structure().AsFloat(), literally("Cannot convert this type(6) to a float."));
    EXPECT_DEATH(array().AsString(), literally("Cannot convert this type(5) to a string."));
    EXPECT_DEATH(structure().AsString(), literally("Cannot convert this type(6) to a string."));
    EXPECT_DEATH(array().AsBoolean(), literally("Cannot convert this type(5) to a boolean."));
    EXPECT_DEATH(structure().AsBoolean(), literally("Cannot convert this type(6) to a boolean."));
}

TEST_F(DynamicStructureMisuse, EmptyTextAsNumberEndsTheProcess) {
    const std::string message = literally("Invalid value for parameter: input, expected valid, non-empty, string.");
    EXPECT_DEATH(DS("").AsInteger(), message);
    EXPECT_DEATH(DS("").AsFloat(), message);
}

TEST_F(DynamicStructureMisuse, PushValueMisuse) {
    EXPECT_DEATH(DS(1).PushValue(DS(2)),
                 literally("UsageFault: Expected this DynamicStructure to be NilType or ArrayType."));
    EXPECT_DEATH(structure().PushValue(DS(2)),
                 literally("UsageFault: Expected this DynamicStructure to be NilType or ArrayType."));
    EXPECT_DEATH(array().PushValue(DS()), literally("Cannot push a Nil value into an array."));
    EXPECT_DEATH(DS().PushValue(DS()), literally("Cannot push a Nil value into an array."));
}

TEST_F(DynamicStructureMisuse, AddMemberMisuse) {
    EXPECT_DEATH(array().AddMember("a", DS(1)),
                 literally("UsageFault: Expected this DynamicStructure to be NilType or StructureType."));
    EXPECT_DEATH(structure().AddMember("a", DS(2)),
                 literally("UsageFault: Expected not to find a member with name \"a\" already existing."));
}

TEST_F(DynamicStructureMisuse, SetMemberOnAnotherKind) {
    EXPECT_DEATH(DS("text").SetMember("a", DS(1)),
                 literally("UsageFault: Expected this DynamicStructure to be NilType or StructureType."));
}

TEST_F(DynamicStructureMisuse, FindAndGetMemberMisuse) {
    EXPECT_DEATH(array().FindMember("a"),
                 literally("Expected this DynamicStructure to be an StructureType or a NilType."));
    EXPECT_DEATH(DS(3).FindMember("a"),
                 literally("Expected this DynamicStructure to be an StructureType or a NilType."));
    EXPECT_DEATH(DS().GetMember("a"), literally("Expected this DynamicStructure to be a StructureType."));
    EXPECT_DEATH(array().GetMember("a"), literally("Expected this DynamicStructure to be a StructureType."));
}

TEST_F(DynamicStructureMisuse, GetElementMisuse) {
    EXPECT_DEATH(structure().GetElement(0),
                 literally("UsageFault: Expected this DynamicStructure to be an ArrayType."));
    EXPECT_DEATH(DS().GetElement(0), literally("UsageFault: Expected this DynamicStructure to be an ArrayType."));
    EXPECT_DEATH(array().GetElement(1), literally("UsageFault: Expected index to be in bounds of array size."));
    EXPECT_DEATH(from_text("[]").GetElement(0),
                 literally("UsageFault: Expected index to be in bounds of array size."));
}

TEST_F(DynamicStructureMisuse, IteratingMembersOfAnotherKind) {
    EXPECT_DEATH(array().Members(), literally("UsageFault: Expected this DynamicStructure to be a StructureType."));
    EXPECT_DEATH(DS().Members(), literally("UsageFault: Expected this DynamicStructure to be a StructureType."));
}

TEST_F(DynamicStructureMisuse, ReportNamesTheReporter) {
    EXPECT_DEATH(array().AsInteger(), "wl_error.cpp:43: .*Error Condition Failed");
}

#endif  // GTEST_HAS_DEATH_TEST

}  // namespace
}  // namespace wl
