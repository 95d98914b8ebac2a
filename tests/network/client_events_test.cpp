// The usage-event queue: what it keeps, with which key and time, and how a
// send pass empties it, against the mock.

#include "network/client_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/network_fixture.h"
#include "support/fakes/fake_clock.h"
#include "support/installed.h"

namespace wl {
namespace tests {
namespace {

using nlohmann::json;

const char* const events_path = "/api/resource/user_client_events";
// 2020-02-14 01:23:45.1234567 UTC
constexpr std::int64_t record_ticks = 15816434251234567;

class ClientEventsTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        client_events::tests::discard_pending();
    }
    void TearDown() override {
        client_events::tests::discard_pending();
        network_test::TearDown();
    }

    static std::vector<mock_request> sent() { return mock().requests("POST", events_path); }
    static std::string description(const mock_request& request) {
        return request.json_body().at("user_client_event").at("event_description").get<std::string>();
    }

    wl::tests::installed<wl::tests::fake_clock> clock{record_ticks};
};

TEST_F(ClientEventsTest, FiftyFiveEventsKeepTheLastFiftyAndSendThemInOrder) {
    for (int i = 0; i < 55; ++i) {
        client_events::record("event_" + std::to_string(i), {{"n", i}});
        clock.advance_seconds(1);
    }
    client_events::send_pending();

    const auto requests = sent();
    ASSERT_EQ(50u, requests.size());
    for (int i = 0; i < 50; ++i) {
        const json event = requests[static_cast<std::size_t>(i)].json_body().at("user_client_event");
        EXPECT_EQ("event_" + std::to_string(i + 5), event.at("event_description"));
        EXPECT_EQ(i + 5, event.at("details").at("n"));
        EXPECT_DOUBLE_EQ(event_time_seconds(record_ticks + (i + 5) * ticks_per_second),
                         event.at("start_time").get<double>());
    }
    // The queue is empty now.
    client_events::send_pending();
    EXPECT_EQ(50u, sent().size());
}

TEST_F(ClientEventsTest, StartTimeIsTheRecordingMomentToTheMicrosecond) {
    EXPECT_DOUBLE_EQ(1581643425.123456, event_time_seconds(record_ticks));
    client_events::record("menu_selected", {{"item", "dashboard"}});
    clock.advance_seconds(100);
    client_events::send_pending();
    ASSERT_EQ(1u, sent().size());
    EXPECT_DOUBLE_EQ(1581643425.123456, sent()[0].json_body()["user_client_event"]["start_time"].get<double>());
}

TEST_F(ClientEventsTest, EventRecordedWhileSignedOutIsNeverSent) {
    log_level(0x80);
    settings->set_data_key(std::string());
    client_events::record("menu_selected", {{"item", "quit"}});
    EXPECT_TRUE(logged("[client_events::record] Not signed in, so not recording menu_selected"));
    settings->set_data_key("data-key-2");
    client_events::send_pending();
    EXPECT_TRUE(sent().empty());
}

TEST_F(ClientEventsTest, EventGoesWithTheDataKeyHeldWhenItWasRecorded) {
    settings->set_data_key("key-at-recording");
    client_events::record("menu_selected", {{"item", "pause"}});
    settings->set_data_key(std::string());
    settings->set_data_key("key-after-sign-in-again");
    client_events::record("menu_selected", {{"item", "resume"}});
    client_events::send_pending();

    const auto requests = sent();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("Bearer: key-at-recording", requests[0].header("Authorization"));
    EXPECT_EQ("Bearer: key-after-sign-in-again", requests[1].header("Authorization"));
}

TEST_F(ClientEventsTest, FailedUploadsAreLoggedAsDroppedAndNeverRetried) {
    mock().script("POST", events_path, mock_reply::json({{"error", "down"}}, 503));
    client_events::record("menu_selected", {{"item", "a"}});
    client_events::record("tray_click", {{"item", "b"}});
    client_events::send_pending();
    EXPECT_EQ(2u, sent().size());
    EXPECT_TRUE(logged("[client_events::send_pending] Dropped menu_selected: "));
    EXPECT_TRUE(logged("[client_events::send_pending] Dropped tray_click: "));

    mock().reset();
    client_events::send_pending();
    EXPECT_TRUE(sent().empty());
}

TEST_F(ClientEventsTest, UnreachableServiceDropsEveryTakenEvent) {
    settings->set_url(closed_host());
    for (int i = 0; i < 3; ++i) client_events::record("menu_selected", {{"n", i}});
    client_events::send_pending();
    settings->set_url(mock().host());
    client_events::send_pending();
    EXPECT_TRUE(sent().empty());
}

TEST_F(ClientEventsTest, OneBadEventDoesNotKeepTheOthersFromBeingSent) {
    client_events::record("menu_selected", {{"title", std::string("bad \xff byte")}});
    client_events::record("tray_click", {{"n", 1}});
    client_events::send_pending();
    const auto requests = sent();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("tray_click", description(requests[0]));
    EXPECT_TRUE(logged("[client_events::send_pending] Dropped menu_selected: "));
}

TEST_F(ClientEventsTest, SentEventsAreLogged) {
    log_level(0x80);
    client_events::record("menu_selected", {{"item", "help"}});
    client_events::send_pending();
    EXPECT_TRUE(logged("[client_events::send_pending] Sent menu_selected"));
}

TEST_F(ClientEventsTest, RecordLineShowsTheDetailsAsCompactJson) {
    log_level(0x80);
    client_events::record("menu_primary_click_changed", {{"primary_click_opens", "menu"}});
    EXPECT_TRUE(logged("[client_events::record] menu_primary_click_changed {\"primary_click_opens\":\"menu\"}\n"));
}

TEST_F(ClientEventsTest, NoDataKeyReachesTheLog) {
    log_level(0xFFFF);
    settings->set_data_key("data-key-secret-55");
    client_events::record("menu_selected", {{"item", "x"}});
    client_events::send_pending();
    EXPECT_EQ(1u, sent().size());
    EXPECT_FALSE(logged("data-key-secret-55"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
