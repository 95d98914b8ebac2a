// The push pass against the mock: which files go, where, with what, what
// happens to them afterwards, the status line, mirrors, the time zone, the
// debug log, and that two passes never overlap.

#include "tracking/pusher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/strings.h"
#include "WLCore/wl_time.h"
#include "WLCore/wl_utf8.h"
#include "network/client_events.h"
#include "support/fake_sign_in.h"
#include "support/network_fixture.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_file_reads.h"
#include "support/installed.h"
#include "platform/files.h"
#include "support/fakes/fake_time_zone.h"
#include "support/time_zone_guard.h"
#include "tracking/activities_manager.h"
#include "tracking/logger.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace wl {
namespace tests {
namespace {

using nlohmann::json;

const char* const events_path = "/api/resource/user_client_events";
// 2020-02-14 01:23:45 UTC
constexpr time_point start_ticks = 15816434250000000;
constexpr duration hour = 3600 * ticks_per_second;

const std::string uuid_a = "0a0a0a0a-1111-4222-8333-444444444444";
const std::string uuid_b = "0b0b0b0b-1111-4222-9333-444444444444";
const std::string uuid_c = "0c0c0c0c-1111-4222-a333-444444444444";
const std::string uuid_d = "0d0d0d0d-1111-4222-b333-444444444444";

class PusherTest : public network_test {
protected:
    void SetUp() override {
        network_test::SetUp();
        settings->set_sign_in_service(sign_in);
        settings->set_backup_log(false);
        settings->set_debug_log_send_enabled(false);
        client_events::tests::discard_pending();
    }
    void TearDown() override {
        client_events::tests::discard_pending();
        network_test::TearDown();
    }

    tests::installed<tests::fake_time_zone> zone{u"W. Europe Standard Time"};

    // Paths relative to the local application-data folder.
    static std::string in_activities(const std::string& name) { return "Wendlow/activities/" + name; }
    static std::string in_backups(const std::string& name) { return "Wendlow/activities_backup/" + name; }
    void activity_file(const std::string& name, const std::string& bytes = "app,pc\r\n") {
        folder.temp().write_file(in_activities(name), bytes);
    }
    bool exists(const std::string& relative) const { return folder.temp().exists(relative); }
    std::string full_path(const std::string& relative) const { return folder.temp().file(relative); }

    static std::vector<mock_request> uploads() { return mock().requests("POST", "/collect"); }
    static std::vector<mock_request> time_zone_posts() {
        std::vector<mock_request> found;
        for (const mock_request& request : mock().requests("POST", events_path)) {
            if (request.json_body()["user_client_event"]["event_description"] == "timezone_update")
                found.push_back(request);
        }
        return found;
    }
    static std::vector<std::string> upload_ids() {
        std::vector<std::string> ids;
        for (const mock_request& request : uploads()) ids.push_back(request.field("file_uuid"));
        return ids;
    }
    // The sent upload ids, each with how often it was sent.
    static std::map<std::string, int> upload_counts() {
        std::map<std::string, int> counts;
        for (const std::string& id : upload_ids()) ++counts[id];
        return counts;
    }

    static mock_reply refusal(int times = 0) {
        mock_reply reply = mock_reply::json({{"error", "unavailable"}}, 503);
        reply.times = times;
        return reply;
    }

    time_zone_guard utc{"UTC0"};
    wl::tests::installed<wl::tests::fake_clock> clock{start_ticks};
    std::shared_ptr<fake_sign_in> sign_in = std::make_shared<fake_sign_in>();
    std::shared_ptr<activities_manager> manager = std::make_shared<activities_manager>();
    pusher push{manager, *settings};
};

TEST_F(PusherTest, OnlyWlgAndWlcFilesInExactCaseAreSentEachOnceWithTheirFlagAndId) {
    activity_file(uuid_a + ".wlg", "gzip bytes");
    activity_file(uuid_b + ".wlc", "plain rows\r\n");
    activity_file(uuid_c + ".WLG");
    activity_file(uuid_d + ".tmp");
    folder.temp().write_file(in_activities("0e0e0e0e-1111-4222-8333-444444444444.wlg/inside.wlc"), "x");

    push.shove();

    const auto sent = uploads();
    ASSERT_EQ(2u, sent.size());
    std::map<std::string, std::string> flags, bytes;
    for (const mock_request& request : sent) {
        flags[request.field("file_uuid")] = request.field("gz");
        bytes[request.field("file_uuid")] = request.part("file")->data;
    }
    EXPECT_EQ((std::map<std::string, std::string>{{uuid_a, "1"}, {uuid_b, "0"}}), flags);
    EXPECT_EQ("gzip bytes", bytes[uuid_a]);
    EXPECT_EQ("plain rows\r\n", bytes[uuid_b]);
    EXPECT_FALSE(exists(in_activities(uuid_a + ".wlg")));
    EXPECT_FALSE(exists(in_activities(uuid_b + ".wlc")));
    EXPECT_TRUE(exists(in_activities(uuid_c + ".WLG")));
    EXPECT_TRUE(exists(in_activities(uuid_d + ".tmp")));

    push.shove();
    EXPECT_EQ(2u, uploads().size());
}

TEST_F(PusherTest, UploadedFileIsDeletedOrBackedUpUnderItsOwnName) {
    activity_file(uuid_a + ".wlg", "first");
    push.shove();
    EXPECT_FALSE(exists(in_activities(uuid_a + ".wlg")));
    EXPECT_FALSE(exists(in_backups(uuid_a + ".wlg")));

    settings->set_backup_log(true);
    activity_file(uuid_b + ".wlc", "second");
    push.shove();
    EXPECT_FALSE(exists(in_activities(uuid_b + ".wlc")));
    EXPECT_EQ("second", folder.temp().read_file(in_backups(uuid_b + ".wlc")));
}

TEST_F(PusherTest, PendingRowsBecomeAFileThatTheSamePassUploads) {
    logger::log(*manager, "chrome.exe,DESKTOP-7\r\n");
    push.shove();
    const auto sent = uploads();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(36u, sent[0].field("file_uuid").size());
    EXPECT_TRUE(std::filesystem::is_empty(platform::system_path(to_wstr(full_path("Wendlow/activities")))));
}

TEST_F(PusherTest, StrandedWholeTemporaryFileIsUploadedOnceAndACutOneIsKeptAside) {
    activity_file(uuid_a + ".wlc.tmp", "chrome.exe,DESKTOP-7\r\n");
    activity_file(uuid_b + ".wlc.tmp", "chrome.exe,DESK");
    push.shove();
    push.shove();
    EXPECT_EQ((std::map<std::string, int>{{uuid_a, 1}}), upload_counts());
    EXPECT_FALSE(exists(in_activities(uuid_a + ".wlc")));
    EXPECT_TRUE(exists(in_activities(uuid_b + ".wlc.damaged")));
}

TEST_F(PusherTest, FailedUploadKeepsTheFileAndThePassGoesOn) {
    activity_file(uuid_a + ".wlg");
    activity_file(uuid_b + ".wlc");
    mock().script("POST", "/collect", refusal(1));

    push.shove();
    const auto ids = upload_ids();
    ASSERT_EQ(2u, ids.size());
    const std::string kept = ids[0] == uuid_a ? uuid_a + ".wlg" : uuid_b + ".wlc";
    const std::string sent = ids[0] == uuid_a ? uuid_b + ".wlc" : uuid_a + ".wlg";
    EXPECT_TRUE(exists(in_activities(kept)));
    EXPECT_FALSE(exists(in_activities(sent)));
    // The later success is what the status line shows.
    EXPECT_EQ(0u, settings->get_status_error());
    EXPECT_EQ(format_string("status_message_sent_data_at", "2020-Feb-14 01:23:45"), settings->get_status_text());

    push.shove();
    EXPECT_EQ(3u, uploads().size());
    EXPECT_EQ(ids[0], upload_ids()[2]);
    EXPECT_FALSE(exists(in_activities(kept)));
}

TEST_F(PusherTest, AccountUploadGoesToTheApiHostWhenSet) {
    settings->set_url(closed_host());
    settings->set_api_url(mock().host());
    activity_file(uuid_a + ".wlg");
    push.shove();
    ASSERT_EQ(1u, uploads().size());
    EXPECT_EQ("account-key-1", uploads()[0].field("account_key"));
    EXPECT_FALSE(exists(in_activities(uuid_a + ".wlg")));
}

TEST_F(PusherTest, MirrorsGetTheFileOnlyAfterTheAccountHasIt) {
    settings->set_mirrored_accounts({{mock().host(), "mirror-key-1"}});
    activity_file(uuid_a + ".wlg");
    mock().script("POST", "/collect", refusal(1));

    push.shove();
    ASSERT_EQ(1u, uploads().size());
    EXPECT_EQ("account-key-1", uploads()[0].field("account_key"));
    EXPECT_TRUE(exists(in_activities(uuid_a + ".wlg")));

    push.shove();
    const auto sent = uploads();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ("account-key-1", sent[1].field("account_key"));
    EXPECT_EQ("mirror-key-1", sent[2].field("account_key"));
    EXPECT_EQ(uuid_a, sent[2].field("file_uuid"));
    EXPECT_EQ("1", sent[2].field("gz"));
    EXPECT_FALSE(exists(in_activities(uuid_a + ".wlg")));
}

TEST_F(PusherTest, AMirrorHostWithCredentialsIsNeitherUsedNorWrittenToTheLog) {
    log_level(0xffffffffu);
    settings->set_mirrored_accounts({{"mirror-user:mirror-password@" + mock().host(), "mirror-key-1"}});
    activity_file(uuid_a + ".wlc", "rows");

    push.shove();
    ASSERT_EQ(1u, uploads().size()) << "only the account's own upload";
    EXPECT_TRUE(logged("[pusher]send_log_to_mirrors: mirroring to url: (not a host name)"));
    EXPECT_FALSE(logged("mirror-password"));
    EXPECT_FALSE(logged("mirror-user"));
}

TEST_F(PusherTest, FailingMirrorsDoNotKeepTheFileFromItsBackupOrTheNextMirror) {
    settings->set_backup_log(true);
    settings->set_mirrored_accounts(
        {{closed_host(), "mirror-key-1"}, {mock().host(), "mirror-key-2"}, {mock().host(), "mirror-key-3"}});
    activity_file(uuid_a + ".wlc", "rows");
    // The account's upload succeeds, the second mirror is refused.
    mock_reply accepted = mock_reply::json(json::object());
    accepted.times = 1;
    mock().script("POST", "/collect", accepted);
    mock().script("POST", "/collect", refusal(1));

    push.shove();
    const auto sent = uploads();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ("account-key-1", sent[0].field("account_key"));
    EXPECT_EQ("mirror-key-2", sent[1].field("account_key"));
    EXPECT_EQ("mirror-key-3", sent[2].field("account_key"));
    EXPECT_EQ("rows", folder.temp().read_file(in_backups(uuid_a + ".wlc")));
    EXPECT_TRUE(logged("[pusher:send_log] Failed to send to mirror"));
    EXPECT_EQ(0u, settings->get_status_error());

    settings->set_backup_log(false);
    activity_file(uuid_b + ".wlc");
    push.shove();
    EXPECT_FALSE(exists(in_activities(uuid_b + ".wlc")));
}

TEST_F(PusherTest, SuccessfulUploadSetsTheStatusLineAndSavesTheSendTime) {
    settings->set_status("earlier failure", true);
    activity_file(uuid_a + ".wlg");
    push.shove();

    EXPECT_EQ("Successfully sent data at 2020-Feb-14 01:23:45", settings->get_status_text());
    EXPECT_EQ(0u, settings->get_status_error());
    EXPECT_EQ(start_ticks, settings->get_last_successful_send());

    std::unique_ptr<config> reread = config::create_for_test();
    ASSERT_TRUE(reread->load_from_disk(config::settings_file_path()));
    EXPECT_EQ(start_ticks, reread->get_last_successful_send());
}

TEST_F(PusherTest, FailedUploadFollowsTheTwentyFourHourRule) {
    const std::string failure_text = get_string("status_error_invalid_response");
    const struct {
        const char* name;
        bool never_sent;
        duration since_last_send;
        bool error_before;
        bool error_after;
    } cases[] = {
        {"never sent", true, 0, false, true},
        {"23 hours", false, 23 * hour, false, false},
        {"exactly 24 hours", false, 24 * hour, false, false},
        {"24 hours and a tick", false, 24 * hour + 1, false, true},
        {"25 hours", false, 25 * hour, false, true},
        {"already in error", false, hour, true, true},
    };
    activity_file(uuid_a + ".wlg");
    for (const auto& one : cases) {
        mock().reset();
        mock().script("POST", "/collect", refusal());
        settings->set_last_successful_send(one.never_sent ? invalid_time() : start_ticks - one.since_last_send);
        settings->set_status("before", one.error_before);

        push.shove();
        EXPECT_EQ(failure_text, settings->get_status_text()) << one.name;
        EXPECT_EQ(one.error_after ? 1u : 0u, settings->get_status_error()) << one.name;
        EXPECT_TRUE(exists(in_activities(uuid_a + ".wlg"))) << one.name;
    }

    // Once in error it stays so until an upload succeeds.
    settings->set_last_successful_send(start_ticks - hour);
    push.shove();
    EXPECT_EQ(1u, settings->get_status_error());
    mock().reset();
    push.shove();
    EXPECT_EQ(0u, settings->get_status_error());
}

TEST_F(PusherTest, DebugLogGoesAfterEveryUploadedFileWhileEnabled) {
    log_level(0x82);
    settings->set_debug_log_send_enabled(true);
    activity_file(uuid_a + ".wlg");
    activity_file(uuid_b + ".wlc");
    activity_file(uuid_c + ".wlg");
    mock().script("POST", "/collect", refusal(1));

    push.shove();
    // Two of the three uploads succeeded.
    EXPECT_EQ(2u, mock().requests("POST", "/debug_log").size());
    EXPECT_TRUE(settings->get_debug_log_send_enabled());

    activity_file(uuid_d + ".wlc");
    push.shove();
    EXPECT_EQ(4u, mock().requests("POST", "/debug_log").size());
}

TEST_F(PusherTest, WithoutConfirmedSignInRowsAreWrittenButNothingIsUploaded) {
    log_level(0x100);
    sign_in->confirms = false;
    logger::log(*manager, "row\r\n");
    client_events::record("menu_selected", {{"item", "x"}});

    push.shove();
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(1u, time_zone_posts().size());
    EXPECT_EQ(2u, mock().requests("POST", events_path).size());
    EXPECT_EQ(0u, manager->pending_rows());
    EXPECT_FALSE(std::filesystem::is_empty(platform::system_path(to_wstr(full_path("Wendlow/activities")))));
    EXPECT_TRUE(logged("[pusher:shove] Not activated"));
    EXPECT_FALSE(logged("[logger::prune_backups]"));
}

TEST_F(PusherTest, ActivitiesPathThatIsNoFolderEndsThePassBeforeAnyUploadOrPrune) {
    log_level(0x184);
    folder.temp().write_file("Wendlow/activities", "not a folder");
    push.shove();
    EXPECT_TRUE(uploads().empty());
    EXPECT_TRUE(logged("[pusher:shove] Unexpected Error: activities_directory is not a directory"));
    EXPECT_FALSE(logged("[logger::prune_backups]"));
}

TEST_F(PusherTest, OldBackupsArePrunedAtTheEndOfThePass) {
    folder.temp().write_file(in_backups(uuid_a + ".wlg"), "old");
    folder.temp().write_file(in_backups(uuid_b + ".wlg"), "recent");
    std::error_code error;
    ASSERT_TRUE(platform::set_last_write_ticks(to_wstr(full_path(in_backups(uuid_a + ".wlg"))),
                                               start_ticks - 8 * 24 * hour, error));
    ASSERT_TRUE(platform::set_last_write_ticks(to_wstr(full_path(in_backups(uuid_b + ".wlg"))),
                                               start_ticks - 6 * 24 * hour, error));
    push.shove();
    EXPECT_FALSE(exists(in_backups(uuid_a + ".wlg")));
    EXPECT_TRUE(exists(in_backups(uuid_b + ".wlg")));
}

TEST_F(PusherTest, TimeZoneIsSentOncePerRunAndAgainAfterAChange) {
    push.shove();
    push.shove();
    auto posts = time_zone_posts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_EQ("Bearer: data-key-1", posts[0].header("Authorization"));
    json event = posts[0].json_body()["user_client_event"];
    EXPECT_EQ((json{{"timezone", "W. Europe Standard Time"}, {"timezone_format", "windows"}}), event["details"]);
    EXPECT_DOUBLE_EQ(1581643425.0, event["start_time"].get<double>());

    clock.advance_seconds(60);
    zone.set_key_name(u"Pacific Standard Time");
    push.shove();
    push.shove();
    posts = time_zone_posts();
    ASSERT_EQ(2u, posts.size());
    event = posts[1].json_body()["user_client_event"];
    EXPECT_EQ("Pacific Standard Time", event["details"]["timezone"]);
    EXPECT_DOUBLE_EQ(1581643485.0, event["start_time"].get<double>());

    // The next run starts without a record.
    pusher next_run(manager, *settings);
    next_run.shove();
    EXPECT_EQ(3u, time_zone_posts().size());
}

TEST_F(PusherTest, FailedTimeZoneSendIsRetriedWithTheTimeOfTheChange) {
    log_level(0x10);
    mock().script("POST", events_path, refusal());
    push.shove();
    clock.advance_seconds(30);
    push.shove();
    EXPECT_TRUE(logged("[pusher:post_system_timezone] System TimeZone same, but not synced. Attempting POST to server."));

    mock().reset();
    clock.advance_seconds(30);
    push.shove();
    push.shove();
    // The two refused posts are gone with the reset; one more went through.
    const auto posts = time_zone_posts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_DOUBLE_EQ(1581643425.0, posts[0].json_body()["user_client_event"]["start_time"].get<double>());
    EXPECT_TRUE(logged("[pusher:post_system_timezone] System TimeZone same."));
}

TEST_F(PusherTest, TimeZoneIsNotSentWithoutADataKeyOrAReadableName) {
    log_level(0x10);
    settings->set_data_key(std::string());
    push.post_system_timezone();
    EXPECT_TRUE(logged("[pusher:post_system_timezone] data_key not set. Will not attempt TimeZone server sync."));

    settings->set_data_key("data-key-1");
    zone.set_key_name(std::u16string());
    push.post_system_timezone();
    EXPECT_TRUE(time_zone_posts().empty());

    clock.advance_seconds(5);
    zone.set_key_name(u"UTC");
    push.post_system_timezone();
    const auto posts = time_zone_posts();
    ASSERT_EQ(1u, posts.size());
    EXPECT_DOUBLE_EQ(1581643430.0, posts[0].json_body()["user_client_event"]["start_time"].get<double>());
}

TEST_F(PusherTest, QueuedUsageEventsGoWithThePass) {
    client_events::record("menu_selected", {{"item", "dashboard"}});
    push.shove();
    const auto events = mock().requests("POST", events_path);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ("menu_selected", events[1].json_body()["user_client_event"]["event_description"]);
}

TEST_F(PusherTest, ChangedIdentityRefreshesTheSignIn) {
    push.shove();
    EXPECT_TRUE(mock().requests("POST", "/activate").empty());

    settings->set_computer_name("DESKTOP-8");
    push.shove();
    EXPECT_EQ(1u, mock().requests("POST", "/activate").size());
    EXPECT_EQ(get_string("status_message_reactivation_success"), settings->get_status_text());
    EXPECT_EQ(0u, settings->get_status_error());

    // Acted on once.
    push.shove();
    EXPECT_EQ(1u, mock().requests("POST", "/activate").size());

    settings->set_os_username("sam");
    mock().script("POST", "/activate", refusal());
    push.shove();
    EXPECT_EQ(get_string("status_error_invalid_response"), settings->get_status_text());
    EXPECT_EQ(1u, settings->get_status_error());
}

TEST_F(PusherTest, UnreadableFileIsKeptAndThePassGoesOn) {
    activity_file(uuid_b + ".wlg", "readable");
#if defined(_WIN32)
    activity_file(uuid_a + ".wlc", "locked");
    // Opened with no sharing: nobody else can read it.
    HANDLE locked = CreateFileW(reinterpret_cast<const wchar_t*>(to_wstr(full_path(in_activities(uuid_a + ".wlc"))).c_str()),
                                GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
#else
    // A regular file whose size cannot be read.
    std::filesystem::create_symlink("/proc/self/mem",
                                    platform::system_path(to_wstr(full_path(in_activities(uuid_a + ".wlc")))));
#endif
    push.shove();
#if defined(_WIN32)
    CloseHandle(locked);
#endif

    EXPECT_EQ((std::vector<std::string>{uuid_b}), upload_ids());
    EXPECT_TRUE(exists(in_activities(uuid_a + ".wlc")));
    EXPECT_FALSE(exists(in_activities(uuid_b + ".wlg")));
    EXPECT_TRUE(logged("[pusher:shove] Unable to read the activity file"));
    EXPECT_EQ("Successfully sent data at 2020-Feb-14 01:23:45", settings->get_status_text());
}

TEST_F(PusherTest, AFileThatReadsShortOnAnySystemIsKeptAndNotUploaded) {
    installed<fake_file_reads> reads;
    activity_file(uuid_b + ".wlg", "readable");
    activity_file(uuid_a + ".wlc", std::string(4096, 'r'));
    reads.read_short(uuid_a + ".wlc", 4096, std::string(100, 'r'));
    push.shove();

    EXPECT_EQ((std::vector<std::string>{uuid_b}), upload_ids());
    EXPECT_TRUE(exists(in_activities(uuid_a + ".wlc")));
    EXPECT_TRUE(logged("read short (100 of 4096 bytes)")) << log_text();
}

#if !defined(_WIN32)
TEST_F(PusherTest, FileThatReadsShortIsKeptAndNotUploaded) {
    // A system file that gives its size as a page and delivers a few bytes.
    const char* short_file = "/sys/devices/system/cpu/online";
    if (!std::filesystem::is_regular_file(short_file)) GTEST_SKIP() << short_file << " is not here";
    activity_file(uuid_b + ".wlg", "readable");
    std::filesystem::create_symlink(short_file,
                                    platform::system_path(to_wstr(full_path(in_activities(uuid_a + ".wlc")))));
    push.shove();

    EXPECT_EQ((std::vector<std::string>{uuid_b}), upload_ids());
    EXPECT_TRUE(exists(in_activities(uuid_a + ".wlc")));
    EXPECT_TRUE(logged("read short")) << log_text();
}
#endif

TEST_F(PusherTest, FileThatCannotBeBackedUpIsLoggedAndTheOthersStillGo) {
    settings->set_backup_log(true);
    activity_file(uuid_a + ".wlc", "stuck");
    activity_file(uuid_b + ".wlg", "fine");
    // A folder holds the backup's name.
    folder.temp().write_file(in_backups(uuid_a + ".wlc/keep.txt"), "x");

    push.shove();
    EXPECT_EQ((std::map<std::string, int>{{uuid_a, 1}, {uuid_b, 1}}), upload_counts());
    EXPECT_TRUE(exists(in_activities(uuid_a + ".wlc")));
    EXPECT_EQ("fine", folder.temp().read_file(in_backups(uuid_b + ".wlg")));
    EXPECT_TRUE(logged("[pusher:shove] Unable to back up or remove "));

    activity_file(uuid_c + ".wlg", "later");
    push.shove();
    EXPECT_EQ((std::map<std::string, int>{{uuid_a, 2}, {uuid_b, 1}, {uuid_c, 1}}), upload_counts());
    EXPECT_TRUE(exists(in_backups(uuid_c + ".wlg")));
}

#if defined(_WIN32)
TEST_F(PusherTest, FileThatCannotBeDeletedIsLoggedAndTheOthersStillGo) {
    activity_file(uuid_a + ".wlc", "stuck");
    activity_file(uuid_b + ".wlg", "fine");
    // Readable, but not deletable while this handle is open.
    HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(to_wstr(full_path(in_activities(uuid_a + ".wlc"))).c_str()),
                              GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    push.shove();
    CloseHandle(held);

    EXPECT_EQ((std::map<std::string, int>{{uuid_a, 1}, {uuid_b, 1}}), upload_counts());
    EXPECT_TRUE(exists(in_activities(uuid_a + ".wlc")));
    EXPECT_FALSE(exists(in_activities(uuid_b + ".wlg")));
    EXPECT_TRUE(logged("[pusher:shove] Unable to back up or remove "));
}
#endif

TEST_F(PusherTest, TwoPassesAtOnceSendEachFileOnce) {
    log_level(log_mask::debug);
    activity_file(uuid_a + ".wlg");
    activity_file(uuid_b + ".wlc");
    // The first pass is held inside its first upload until the second pass
    // has asked for the lock (or, were there no lock, has uploaded too).
    mock_reply held = mock_reply::json(json::object());
    held.hold = true;
    mock().script("POST", "/collect", held);

    std::atomic<int> failures{0};
    auto pass = [&] {
        try {
            push.shove();
        } catch (...) {
            ++failures;
        }
    };
    // Polls a condition for at most 20 s of real time.
    auto eventually = [](const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    std::thread pushing_thread(pass);
    const bool first_is_held = eventually([] { return uploads().size() == 1; });
    std::thread sign_out(pass);
    const bool second_asked = eventually(
        [] { return logged("[pusher::shove] waiting for the pass in progress") || uploads().size() > 1; });
    mock().script("POST", "/collect", mock_reply::json(json::object()));
    mock().release();
    pushing_thread.join();
    sign_out.join();

    EXPECT_TRUE(first_is_held);
    EXPECT_TRUE(second_asked);

    EXPECT_EQ(0, failures.load());
    EXPECT_EQ((std::map<std::string, int>{{uuid_a, 1}, {uuid_b, 1}}), upload_counts());
    EXPECT_EQ(1u, time_zone_posts().size());
}

TEST_F(PusherTest, NoKeyOrFileContentReachesTheDebugLog) {
    log_level(0xFFFF);
    settings->set_account_key("account-key-secret-1");
    settings->set_data_key("data-key-secret-2");
    settings->set_mirrored_accounts({{mock().host(), "mirror-key-secret-3"}});
    settings->set_debug_log_send_enabled(true);
    sign_in->confirms = true;
    activity_file(uuid_a + ".wlc", "FILE-CONTENT-5d1e\r\n");
    client_events::record("menu_selected", {{"item", "x"}});

    push.shove();
    const auto debug_logs = mock().requests("POST", "/debug_log");
    ASSERT_EQ(1u, debug_logs.size());
    const std::string uploaded_log = debug_logs[0].field("debug_log");
    for (const std::string& text : {uploaded_log, log_text()}) {
        EXPECT_EQ(std::string::npos, text.find("account-key-secret-1"));
        EXPECT_EQ(std::string::npos, text.find("data-key-secret-2"));
        EXPECT_EQ(std::string::npos, text.find("mirror-key-secret-3"));
        EXPECT_EQ(std::string::npos, text.find("FILE-CONTENT-5d1e"));
    }
    EXPECT_NE(std::string::npos,
              uploaded_log.find("[pusher]send_log_to_mirrors: mirroring to url: " + mock().host() +
                                " with account_key: [redacted]"));
    EXPECT_EQ(2u, uploads().size());
}

TEST_F(PusherTest, DebugLogUploadRestartsTheLogOnlyAfterSuccess) {
    debug_log::restart();
    EXPECT_FALSE(pusher::send_debug_log());
    EXPECT_TRUE(mock().requests("POST", "/debug_log").empty());

    debug_log::write("a line before the upload", 0x2);
    mock().script("POST", "/debug_log", refusal(1));
    EXPECT_FALSE(pusher::send_debug_log());
    EXPECT_TRUE(logged("a line before the upload"));

    EXPECT_TRUE(pusher::send_debug_log());
    const auto sent = mock().requests("POST", "/debug_log");
    ASSERT_EQ(2u, sent.size());
    EXPECT_NE(std::string::npos, sent[1].field("debug_log").find("a line before the upload"));
    EXPECT_FALSE(logged("a line before the upload"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
