#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/folders.h"
#include "WLCore/redaction.h"
#include "WLCore/wl_utf8.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"
#include "platform/files.h"
#include "support/data_folder_guard.h"
#include "support/time_zone_guard.h"

namespace {

using wl::debug_log;
using wl::tests::data_folder_guard;
using wl::tests::scoped_debug_log;

constexpr std::int64_t ticks_per_second = 10000000;
// 2024-03-05 14:07:09 UTC
constexpr std::int64_t march_5_140709_utc = 1709647629LL * ticks_per_second;

const std::string log_file = "Wendlow/log/debug_log.txt";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void resize(const data_folder_guard& data, std::uintmax_t size) {
    std::filesystem::resize_file(wl::platform::system_path(wl::to_wstr(data.temp().file(log_file))), size);
}

class DebugLogTest : public testing::Test {
protected:
    wl::tests::time_zone_guard zone{"UTC0"};
    wl::tests::installed<wl::tests::fake_clock> clock{march_5_140709_utc};
    data_folder_guard data;
};

TEST_F(DebugLogTest, MaskPassesWithBitOneOrABitOfTheLevel) {
    struct mask_case {
        std::uint32_t level;
        std::uint32_t mask;
        bool written;
    };
    const mask_case cases[] = {
        {0x2, 0x10, false}, {0x2, 0x12, true},   {0x2, 0x1, true},    {0x0, 0x1, true},
        {0x0, 0x2, false},  {0x2, 0x2, true},    {0x80, 0x82, true},  {0x80, 0x2, false},
        {0x82, 0x100, false}, {0x1000, 0x1000, true}, {0x0, 0x0, false}, {0xFFFF, 0x400, true},
    };
    scoped_debug_log log;
    for (const mask_case& c : cases) {
        debug_log::restart();
        scoped_debug_log::set_level(c.level);
        debug_log::write("text", c.mask);
        EXPECT_EQ(!scoped_debug_log::contents().empty(), c.written) << "level " << c.level << " mask " << c.mask;
    }
}

TEST_F(DebugLogTest, WithoutALevelReaderTheLevelIsErrorsOnly) {
    scoped_debug_log log;
    debug_log::set_level_reader(nullptr);
    EXPECT_EQ(debug_log::level(), 0x2u);
    debug_log::write("warning", 0x4);
    debug_log::write("error", 0x2);
    EXPECT_EQ(scoped_debug_log::contents(), "20240305T140709:2:error\n");
}

TEST_F(DebugLogTest, LineIsLocalStampMaskInDecimalTextAndLineFeed) {
    scoped_debug_log log(0xFFFF);
    debug_log::write("text", 0x2);
    debug_log::write("[puller::pull_messages] network error", 0x182);
    EXPECT_EQ(scoped_debug_log::contents(),
              "20240305T140709:2:text\n"
              "20240305T140709:386:[puller::pull_messages] network error\n");
}

TEST_F(DebugLogTest, StampIsLocalTime) {
    wl::tests::time_zone_guard eastern("EST5EDT");
    clock.set_wall_ticks(1709665629LL * ticks_per_second);  // 19:07:09 UTC is 14:07:09 EST
    scoped_debug_log log;
    debug_log::write("text", 0x2);
    EXPECT_EQ(scoped_debug_log::contents(), "20240305T140709:2:text\n");
}

TEST_F(DebugLogTest, TextWithLineFeedsIsWrittenAsItStands) {
    scoped_debug_log log;
    debug_log::write("[--FAIL--] test\nfirst\r\nsecond", 0x2);
    debug_log::write("caf\xC3\xA9", 0x1);
    EXPECT_EQ(scoped_debug_log::contents(),
              "20240305T140709:2:[--FAIL--] test\nfirst\r\nsecond\n20240305T140709:1:caf\xC3\xA9\n");
}

TEST_F(DebugLogTest, FileOfExactlyTenMebibytesIsAppendedToAndOneByteMoreIsRestarted) {
    struct size_case {
        std::uintmax_t size;
        bool restarted;
    };
    const size_case cases[] = {{10485759, false}, {10485760, false}, {10485761, true}, {20000000, true}};
    const std::string line = "20240305T140709:2:next\n";
    for (const size_case& c : cases) {
        data.temp().write_file(log_file, "");
        resize(data, c.size);
        scoped_debug_log log;
        debug_log::write("next", 0x2);
        const std::uintmax_t expected = c.restarted ? line.size() : c.size + line.size();
        EXPECT_EQ(std::filesystem::file_size(wl::platform::system_path(wl::to_wstr(data.temp().file(log_file)))),
                  expected)
            << c.size;
        if (c.restarted) {
            EXPECT_EQ(scoped_debug_log::contents(), line);
        }
    }
}

TEST_F(DebugLogTest, GrowingPastTheLimitWhileOpenRestartsBeforeTheNextLine) {
    scoped_debug_log log;
    debug_log::write("first", 0x2);
    resize(data, 10485761);
    debug_log::write("after the limit", 0x2);
    debug_log::write("and one more", 0x2);
    EXPECT_EQ(scoped_debug_log::contents(),
              "20240305T140709:2:after the limit\n20240305T140709:2:and one more\n");
}

TEST_F(DebugLogTest, FirstRunMakesTheLogFolderAndTheFirstLineStartsTheFile) {
    ASSERT_FALSE(data.temp().exists("Wendlow"));
    scoped_debug_log log;
    EXPECT_TRUE(data.temp().exists("Wendlow/log"));
    debug_log::write("first line", 0x1);
    EXPECT_EQ(data.temp().read_file(log_file), "20240305T140709:1:first line\n");
}

TEST_F(DebugLogTest, UnusableStreamIsReopenedWithoutLosingWhatTheFileHolds) {
    // The stream opened before the folder existed is unusable; reopening it
    // must append, never truncate, what is in the file by then.
    scoped_debug_log log;
    data.temp().write_file(log_file, "kept line\n");
    debug_log::write("next", 0x2);
    debug_log::write("and next", 0x2);
    EXPECT_EQ(scoped_debug_log::contents(), "kept line\n20240305T140709:2:next\n20240305T140709:2:and next\n");
}

TEST_F(DebugLogTest, ExistingLogIsAppendedTo) {
    data.temp().write_file(log_file, "from the last run\n");
    scoped_debug_log log;
    debug_log::write("this run", 0x1);
    EXPECT_EQ(scoped_debug_log::contents(), "from the last run\n20240305T140709:1:this run\n");
}

TEST_F(DebugLogTest, LinesBeforeOpenAreDropped) {
    debug_log::write("too early", 0x1);
    scoped_debug_log log;
    EXPECT_EQ(scoped_debug_log::contents(), "");
}

TEST_F(DebugLogTest, SecondOpenKeepsTheFirstFile) {
    scoped_debug_log log;
    {
        data_folder_guard elsewhere;
        debug_log::open();
        debug_log::write("still here", 0x1);
        EXPECT_FALSE(elsewhere.temp().exists("Wendlow"));
    }
    EXPECT_EQ(data.temp().read_file(log_file), "20240305T140709:1:still here\n");
}

TEST_F(DebugLogTest, LogFolderThatCannotBeMadeLosesLinesQuietly) {
    data.temp().write_file("Wendlow", "a file where the data folder should be");
    EXPECT_NO_THROW({
        scoped_debug_log log;
        debug_log::write("lost", 0x1);
        EXPECT_EQ(scoped_debug_log::contents(), "");
    });
}

TEST_F(DebugLogTest, ReadAllAndRestart) {
    EXPECT_EQ(debug_log::read_all(), "");  // missing file
    scoped_debug_log log;
    EXPECT_EQ(scoped_debug_log::contents(), "");
    data.temp().write_file(log_file, "");
    EXPECT_EQ(scoped_debug_log::contents(), "");  // empty file
    debug_log::write("one", 0x2);
    debug_log::write("two", 0x2);
    EXPECT_EQ(scoped_debug_log::contents(), "20240305T140709:2:one\n20240305T140709:2:two\n");
    debug_log::restart();
    EXPECT_EQ(scoped_debug_log::contents(), "");
    debug_log::write("three", 0x2);
    EXPECT_EQ(scoped_debug_log::contents(), "20240305T140709:2:three\n");
}

TEST_F(DebugLogTest, NothingIsWrittenWhileASelfTestRuns) {
    scoped_debug_log log(0xFFFFFFFF);
    wl::self_test_running = true;
    for (std::uint32_t mask : {0x1u, 0x2u, 0x12u, 0xFFFFFFFFu}) debug_log::write("inside", mask);
    wl::self_test_running = false;
    debug_log::write("after", 0x2);
    EXPECT_EQ(scoped_debug_log::contents(), "20240305T140709:2:after\n");
}

TEST_F(DebugLogTest, ConcurrentWritersNeverInterleaveLines) {
    scoped_debug_log log;
    constexpr int threads = 8;
    constexpr int lines_each = 200;
    const std::string padding(300, 'p');
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t, &padding] {
            for (int i = 0; i < lines_each; ++i) {
                debug_log::write("writer " + std::to_string(t) + " line " + std::to_string(i) + " " + padding, 0x2);
            }
        });
    }
    for (std::thread& writer : writers) writer.join();

    std::set<std::string> expected;
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < lines_each; ++i) {
            expected.insert("20240305T140709:2:writer " + std::to_string(t) + " line " + std::to_string(i) + " " +
                            padding);
        }
    }
    const std::vector<std::string> lines = lines_of(scoped_debug_log::contents());
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
}

TEST_F(DebugLogTest, LogPathIsTheLogFolderOfTheDataFolder) {
    EXPECT_EQ(wl::debug_log_path(), data.expected_data_folder() + "/log/debug_log.txt");
}

struct redaction_case {
    std::string text;
    std::string expected;
};

TEST(RedactionTest, MarkerText) { EXPECT_EQ(wl::redacted(), "[redacted]"); }

TEST(RedactionTest, KnownSecretIsMaskedWhereverItStands) {
    const redaction_case cases[] = {
        {"key abc123 and abc123", "key [redacted] and [redacted]"},
        {"abc123", "[redacted]"},
        {"no secret here", "no secret here"},
        {"", ""},
    };
    for (const redaction_case& c : cases) EXPECT_EQ(wl::redact_secret(c.text, "abc123"), c.expected) << c.text;
    EXPECT_EQ(wl::redact_secret("text", ""), "text");
}

TEST(RedactionTest, QueryValueIsMaskedUpToTheNextPair) {
    const redaction_case cases[] = {
        {"wendlow://activate?token=abc.def", "wendlow://activate?token=[redacted]"},
        {"wendlow://activate?a=1&token=abc&b=2", "wendlow://activate?a=1&token=[redacted]&b=2"},
        {"wendlow://activate?token=abc#part", "wendlow://activate?token=[redacted]#part"},
        {"token=abc&token=def", "token=[redacted]&token=[redacted]"},
        {"wendlow://activate?token=", "wendlow://activate?token=[redacted]"},
        {"wendlow://activate?mytoken=abc", "wendlow://activate?mytoken=abc"},
        {"wendlow://assistant/open", "wendlow://assistant/open"},
    };
    for (const redaction_case& c : cases) EXPECT_EQ(wl::redact_query_value(c.text, "token"), c.expected) << c.text;
    EXPECT_EQ(wl::redact_query_value("user=me&account_key=k1&x=y", "account_key"), "user=me&account_key=[redacted]&x=y");
}

TEST(RedactionTest, JsonMemberValuesAreMaskedAtAnyDepth) {
    const std::vector<std::string> keys = {"password", "username"};
    const redaction_case cases[] = {
        {R"({"event":"proxy","password":"p@ss","username":"me"})",
         R"({"event":"proxy","password":"[redacted]","username":"[redacted]"})"},
        {R"({"data": {"password" : "a\"b\\c", "port": 8080}})",
         R"({"data": {"password" : "[redacted]", "port": 8080}})"},
        {R"({"password":12345,"x":1})", R"({"password":"[redacted]","x":1})"},
        {R"({"password":{"a":[1,"}"]},"x":1})", R"({"password":"[redacted]","x":1})"},
        {R"({"note":"password","x":"\"password\": no"})", R"({"note":"password","x":"\"password\": no"})"},
        {R"({"list":[{"username":"u1"},{"username":"u2"}]})",
         R"({"list":[{"username":"[redacted]"},{"username":"[redacted]"}]})"},
        {R"({"password":"cut short)", R"({"password":"[redacted]")"},
        {"not json at all", "not json at all"},
    };
    for (const redaction_case& c : cases) EXPECT_EQ(wl::redact_json_members(c.text, keys), c.expected) << c.text;
}

}  // namespace
