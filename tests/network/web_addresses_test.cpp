// The web-page addresses: host read at each call, arguments percent-encoded
// as one path segment or one query value.

#include "network/web_addresses.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "WLCore/config.h"
#include "support/data_folder_guard.h"

namespace wl {
namespace tests {
namespace {

class WebAddressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::set_test_instance(settings.get());
        settings->set_url("web.example");
    }
    void TearDown() override { config::set_test_instance(nullptr); }

    data_folder_guard folder;
    std::unique_ptr<config> settings = config::create_for_test();
};

TEST_F(WebAddressesTest, EachBuilderGivesItsAddress) {
    const struct {
        std::function<std::string()> build;
        std::string address;
    } cases[] = {
        {[] { return dashboard_url(); }, "https://web.example/dashboard?src=client"},
        {[] { return activation_page_url(); }, "https://web.example/wlx/activation"},
        {[] { return quickhelp_url("Version: 3.4\r\nA & B #1"); },
         "https://web.example/quickhelp?support_info=Version%3A%203.4%0D%0AA%20%26%20B%20%231&src=client"},
        {[] { return blocked_site_page_url("https://news.site/a b?q=1"); },
         "https://web.example/focus/url/https%3A%2F%2Fnews.site%2Fa%20b%3Fq%3D1"},
        {[] { return blocked_app_page_url("my game"); }, "https://web.example/focus/app/my%20game"},
        {[] { return blocked_app_page_url("jeu\xC3\xA9"); }, "https://web.example/focus/app/jeu%C3%A9"},
        {[] { return blocked_site_page_url("a-b.c_d~e"); }, "https://web.example/focus/url/a-b.c_d~e"},
        {[] { return quickhelp_url(""); }, "https://web.example/quickhelp?support_info=&src=client"},
    };
    for (const auto& one : cases) EXPECT_EQ(one.address, one.build());
}

TEST_F(WebAddressesTest, HostIsReadAtEveryCall) {
    EXPECT_EQ("https://web.example/dashboard?src=client", dashboard_url());
    settings->set_url("other.example:8443");
    EXPECT_EQ("https://other.example:8443/dashboard?src=client", dashboard_url());
    EXPECT_EQ("https://other.example:8443/focus/app/x", blocked_app_page_url("x"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
