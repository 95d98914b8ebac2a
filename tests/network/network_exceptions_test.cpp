// The exception family of the web calls: what they carry and the one log
// line each creation writes.

#include "network/network_exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "WLCore/debug_log.h"
#include "WLCore/strings.h"
#include "support/data_folder_guard.h"

namespace WLCore {
namespace Network {
namespace {

using wl::tests::data_folder_guard;
using wl::tests::scoped_debug_log;

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class NetworkExceptionsTest : public ::testing::Test {
protected:
    data_folder_guard folder;
    scoped_debug_log log{0x2};
};

TEST_F(NetworkExceptionsTest, EachClassLogsItsOwnNameOnceAtNetworkErrorMask) {
    struct row {
        const char* name;
        void (*make)();
    };
    const row rows[] = {
        {"Exception", [] { Exception e("m1"); }},
        {"CurlError", [] { CurlError e("m1"); }},
        {"ParseError", [] { ParseError e("m1"); }},
        {"UnexpectedHTTPCode", [] { UnexpectedHTTPCode e(500, "m1"); }},
        {"InvalidKey", [] { InvalidKey e("m1"); }},
        {"TwoFactorRequired", [] { TwoFactorRequired e("m1"); }},
    };
    for (const auto& r : rows) {
        wl::debug_log::restart();
        r.make();
        const std::string text = scoped_debug_log::contents();
        const std::string line = std::string(":130:WLCore::Network::") + r.name + "(\"m1\" )\n";
        EXPECT_EQ(1u, count_of(text, line)) << r.name << "\n" << text;
        EXPECT_EQ(1u, count_of(text, "\n")) << r.name << " logs one line only\n" << text;
    }
}

TEST_F(NetworkExceptionsTest, CopyingDoesNotLogAgain) {
    InvalidKey original("refused");
    wl::debug_log::restart();
    InvalidKey copy = original;
    Exception sliced = original;
    EXPECT_EQ("refused", copy.message);
    EXPECT_EQ("refused", sliced.message);
    EXPECT_EQ("", scoped_debug_log::contents());
}

TEST_F(NetworkExceptionsTest, MessageIsAFieldAndNotTheStandardDescription) {
    CurlError error("the status line text");
    EXPECT_EQ("the status line text", error.message);
    EXPECT_EQ(nullptr, std::strstr(error.what(), "the status line text"));
}

TEST_F(NetworkExceptionsTest, UnexpectedHttpCodeCarriesTheStatus) {
    const UnexpectedHTTPCode error(404, "text");
    EXPECT_EQ(404, error.status_code);
    EXPECT_EQ("text", error.message);
}

TEST_F(NetworkExceptionsTest, ParseErrorDefaultsToTheInvalidResponseText) {
    EXPECT_EQ(wl::get_string("status_error_invalid_response"), ParseError().message);
}

TEST_F(NetworkExceptionsTest, EveryClassIsCaughtAsTheBase) {
    int caught = 0;
    const auto expect_base = [&](auto&& thrower) {
        try {
            thrower();
        } catch (const Exception& error) {
            if (error.message == "x") ++caught;
        }
    };
    expect_base([] { throw CurlError("x"); });
    expect_base([] { throw ParseError("x"); });
    expect_base([] { throw UnexpectedHTTPCode(500, "x"); });
    expect_base([] { throw InvalidKey("x"); });
    expect_base([] { throw TwoFactorRequired("x"); });
    EXPECT_EQ(5, caught);
}

}  // namespace
}  // namespace Network
}  // namespace WLCore
