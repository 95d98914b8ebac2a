// The upload calls against the mock: the activity file's form and flags,
// the debug log, the client events' JSON bodies, how each call fails, and
// that no key or file content reaches the log.

#include "network/api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WLCore/strings.h"
#include "support/network_fixture.h"
#include "support/temp_folder.h"

namespace wl {
namespace tests {
namespace {

using namespace WLCore::Network;
using nlohmann::json;

const std::string uuid = "0f1e2d3c-4b5a-4697-8877-665544332211";
// Bytes an activity file may hold: NUL, CR LF, high bytes.
const std::string file_bytes = std::string("app,pc,\"x\"\r\n\0\x1f\x8b\xff", 16);

class UploadsTest : public network_test {
protected:
    std::string activity_file(const std::string& name, const std::string& bytes = file_bytes) {
        files.write_file(name, bytes);
        return files.file(name);
    }

    static std::size_t header_index(const mock_request& request, const std::string& name) {
        for (std::size_t i = 0; i < request.headers.size(); ++i) {
            std::string lower = request.headers[i].first;
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == name) return i;
        }
        return request.headers.size();
    }

    temp_folder files;
};

TEST_F(UploadsTest, ActivityFileFormHasTheCommonFieldsThenGzFileAndUploadId) {
    const struct {
        std::string name;
        std::string gz;
        std::string upload_id;
    } cases[] = {
        {uuid + ".wlc", "0", uuid},
        {uuid + ".wlg", "1", uuid},
        // Only the exact lower-case extensions count.
        {uuid + ".WLG", "0", uuid + ".WLG"},
        {uuid + ".txt", "0", uuid + ".txt"},
    };
    for (const auto& one : cases) {
        mock().reset();
        const std::string path = activity_file(one.name);
        API::upload_activity_log(path, mock().host(), "account-key-2");

        const auto sent = mock().requests("POST", "/collect");
        ASSERT_EQ(1u, sent.size()) << one.name;
        const mock_request& request = sent[0];
        EXPECT_EQ((std::vector<std::string>{"account_key", "computer_name", "os_username", "client_version", "os_id",
                                            "data_version", "gz", "file", "file_uuid"}),
                  request.part_names())
            << one.name;
        EXPECT_EQ("account-key-2", request.field("account_key"));
        EXPECT_EQ(one.gz, request.field("gz")) << one.name;
        EXPECT_EQ(one.upload_id, request.field("file_uuid")) << one.name;
        const mock_part* file = request.part("file");
        ASSERT_NE(nullptr, file);
        EXPECT_TRUE(file->has_file_name);
        EXPECT_EQ(one.name, file->file_name);
        EXPECT_EQ(file_bytes, file->data) << one.name;
        EXPECT_EQ("application/json", request.header("Accept"));
    }
}

TEST_F(UploadsTest, ActivityFileGoesToTheGivenHostWithTheGivenKey) {
    settings->set_url(closed_host());
    settings->set_api_url(closed_host());
    API::upload_activity_log(activity_file(uuid + ".wlg"), mock().host(), "mirror-key");
    const auto sent = mock().requests("POST", "/collect");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(mock().host(), sent[0].header("Host"));
    EXPECT_EQ("mirror-key", sent[0].field("account_key"));
}

#if !defined(_WIN32)
TEST_F(UploadsTest, BackslashIsNoSeparatorForTheFileNameButIsForTheUploadId) {
    // Only Linux lets a file name hold a backslash.
    const std::string name = "old\\" + uuid + ".wlc";
    API::upload_activity_log(activity_file(name), mock().host(), "k");
    const mock_request request = mock().requests("POST", "/collect").at(0);
    // The mock's parser reads a backslash in a quoted text as an escape.
    EXPECT_NE(std::string::npos, request.body.find("filename=\"" + name + "\""));
    EXPECT_EQ(uuid, request.field("file_uuid"));
}
#endif

TEST_F(UploadsTest, ActivityFileUploadFailuresBecomeTheirExceptions) {
    const std::string path = activity_file(uuid + ".wlg");
    const std::string host = mock().host();

    mock().script("POST", "/collect", mock_reply::json({{"c", {4, "key"}}, {"error", "Key refused"}}));
    try {
        API::upload_activity_log(path, host, "k");
        ADD_FAILURE() << "no InvalidKey";
    } catch (const InvalidKey& error) {
        EXPECT_EQ("Key refused", error.message);
    }

    mock().script("POST", "/collect", mock_reply::json({{"c", {5, "2fa"}}, {"message", "Code needed"}}));
    EXPECT_THROW(API::upload_activity_log(path, host, "k"), TwoFactorRequired);

    mock().script("POST", "/collect", mock_reply::json({{"c", {2, "x"}}, {"error", "Busy"}}));
    try {
        API::upload_activity_log(path, host, "k");
        ADD_FAILURE() << "no Exception";
    } catch (const InvalidKey&) {
        ADD_FAILURE() << "code 2 is no refused key";
    } catch (const Exception& error) {
        EXPECT_EQ("Busy", error.message);
    }

    mock().script("POST", "/collect", mock_reply::text("<html>proxy</html>"));
    EXPECT_THROW(API::upload_activity_log(path, host, "k"), ParseError);

    mock().script("POST", "/collect", mock_reply::json(json::object(), 201));
    try {
        API::upload_activity_log(path, host, "k");
        ADD_FAILURE() << "no UnexpectedHTTPCode";
    } catch (const UnexpectedHTTPCode& error) {
        EXPECT_EQ(201, error.status_code);
    }

    EXPECT_THROW(API::upload_activity_log(path, closed_host(), "k"), CurlError);
}

TEST_F(UploadsTest, UnreadableActivityFileSendsNothing) {
    // Missing, and a folder in a file's place (it does not open on Windows;
    // on Linux it opens and then reads nothing).
    files.write_file(uuid + ".wlc/inside.txt", "x");
    for (const std::string& path : {files.file("missing.wlg"), files.file(uuid + ".wlc")}) {
        try {
            API::upload_activity_log(path, mock().host(), "k");
            ADD_FAILURE() << "uploaded " << path;
        } catch (const API::UnreadableActivityFile& error) {
            EXPECT_EQ(path, error.path);
        } catch (const Exception&) {
            ADD_FAILURE() << "a local file is no web-call failure: " << path;
        }
    }
    EXPECT_TRUE(mock().requests().empty());
}

TEST_F(UploadsTest, EmptyActivityFileIsSentAsItIs) {
    API::upload_activity_log(activity_file(uuid + ".wlc", std::string()), mock().host(), "k");
    const mock_part* file = mock().requests("POST", "/collect").at(0).part("file");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ("", file->data);
}

TEST_F(UploadsTest, ActivityUploadLogsNeitherKeyNorFileContents) {
    log_level(0xFFFF);
    const std::string marker = "ROW-CONTENT-7f3a";
    API::upload_activity_log(activity_file(uuid + ".wlc", marker + "\r\n"), mock().host(), "account-key-secret");
    const std::string text = log_text();
    EXPECT_EQ(std::string::npos, text.find(marker));
    EXPECT_EQ(std::string::npos, text.find("account-key-secret"));
    EXPECT_NE(std::string::npos, text.find("[API:upload_activity_log] uuid(final): " + uuid));
    EXPECT_NE(std::string::npos, text.find("[API:upload_activity_log] file_contents.size: " +
                                           std::to_string(marker.size() + 2)));
    EXPECT_NE(std::string::npos, text.find("[wl_api::upload_activity_log] UUID: " + uuid));
}

TEST_F(UploadsTest, DebugLogIsOneFieldAfterTheCommonOnesWithoutAccept) {
    const std::string text = "20200214T012345:2:first line\n20200214T012346:2:second line\n";
    API::upload_debug_log(text);
    const auto sent = mock().requests("POST", "/debug_log");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ((std::vector<std::string>{"account_key", "computer_name", "os_username", "client_version", "os_id",
                                        "data_version", "debug_log"}),
              sent[0].part_names());
    EXPECT_EQ(text, sent[0].field("debug_log"));
    // No Accept of the call's own (libcurl may add its catch-all one).
    EXPECT_NE("application/json", sent[0].header("Accept"));
    EXPECT_EQ(mock().host(), sent[0].header("Host"));
}

TEST_F(UploadsTest, DebugLogUploadShowsTheMarkerInPlaceOfTheLogText) {
    log_level(0xFFFF);
    const std::string text = "LOG-TEXT-91c2 with several words";
    API::upload_debug_log(text);
    const std::string logged = log_text();
    EXPECT_EQ(std::string::npos, logged.find("LOG-TEXT-91c2"));
    EXPECT_NE(std::string::npos, logged.find("debug_log=[redacted]"));
}

TEST_F(UploadsTest, DebugLogExpectsExactly200) {
    mock().script("POST", "/debug_log", mock_reply::json(json::object(), 201));
    EXPECT_THROW(API::upload_debug_log("x"), UnexpectedHTTPCode);
    // The reply is not read: any body passes.
    mock().script("POST", "/debug_log", mock_reply::text("thanks"));
    EXPECT_NO_THROW(API::upload_debug_log("x"));
}

TEST_F(UploadsTest, TimeZoneEventIsTheSortedJsonBodyWithBearerHeaders) {
    API::TimeZoneEvent event;
    event.name = "W. Europe Standard Time";
    event.start_time = 1581643425.5;
    API::upload_tz_event("data-key-tz", event);

    const auto sent = mock().requests("POST", "/api/resource/user_client_events");
    ASSERT_EQ(1u, sent.size());
    const mock_request& request = sent[0];
    EXPECT_EQ("{\"user_client_event\":{\"details\":{\"timezone\":\"W. Europe Standard Time\","
              "\"timezone_format\":\"windows\"},\"event_description\":\"timezone_update\","
              "\"start_time\":1581643425.5}}",
              request.body);
    EXPECT_FALSE(request.multipart);
    EXPECT_EQ("Bearer: data-key-tz", request.header("Authorization"));
    EXPECT_EQ("application/json", request.header("Accept"));
    EXPECT_EQ("application/json; charset=utf-8", request.header("Content-Type"));
    const std::size_t authorization = header_index(request, "authorization");
    const std::size_t accept = header_index(request, "accept");
    const std::size_t content_type = header_index(request, "content-type");
    EXPECT_LT(authorization, accept);
    EXPECT_LT(accept, content_type);
    EXPECT_LT(content_type, request.headers.size());
}

TEST_F(UploadsTest, ClientEventCarriesItsDetailsAndAWholeTimeStillHasAFraction) {
    const struct {
        json details;
        std::string details_text;
    } cases[] = {
        {nullptr, "null"},
        {{{"primary_click_opens", "menu"}}, "{\"primary_click_opens\":\"menu\"}"},
        {{{"b", 2}, {"a", {1, true}}}, "{\"a\":[1,true],\"b\":2}"},
    };
    for (const auto& one : cases) {
        mock().reset();
        API::upload_client_event("data-key-ev", "menu_selected", 1600000000.0, one.details);
        const auto sent = mock().requests("POST", "/api/resource/user_client_events");
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ("{\"user_client_event\":{\"details\":" + one.details_text +
                      ",\"event_description\":\"menu_selected\",\"start_time\":1600000000.0}}",
                  sent[0].body);
        EXPECT_EQ("Bearer: data-key-ev", sent[0].header("Authorization"));
    }
}

TEST_F(UploadsTest, ClientEventsGoToTheWebHostAndExpectExactly201) {
    settings->set_api_url(closed_host());
    mock().script("POST", "/api/resource/user_client_events", mock_reply::json(json::object(), 200));
    try {
        API::upload_client_event("d", "menu_selected", 1.5, nullptr);
        ADD_FAILURE() << "no UnexpectedHTTPCode";
    } catch (const UnexpectedHTTPCode& error) {
        EXPECT_EQ(200, error.status_code);
    }
    API::TimeZoneEvent event;
    event.name = "UTC";
    EXPECT_THROW(API::upload_tz_event("d", event), UnexpectedHTTPCode);

    // The reply is not read.
    mock().script("POST", "/api/resource/user_client_events", mock_reply::text("created", 201));
    EXPECT_NO_THROW(API::upload_client_event("d", "menu_selected", 1.5, nullptr));
    EXPECT_NO_THROW(API::upload_tz_event("d", event));
}

TEST_F(UploadsTest, ClientEventDetailsThatAreNoJsonTextFailAsParseErrorBeforeSending) {
    EXPECT_THROW(API::upload_client_event("d", "menu_selected", 1.5, {{"title", std::string("bad \xff byte")}}),
                 ParseError);
    EXPECT_TRUE(mock().requests().empty());
}

TEST_F(UploadsTest, ClientEventLogsItsTagButNeverTheDataKey) {
    log_level(0xFFFF);
    API::upload_client_event("data-key-never-logged", "menu_selected", 1.5, nullptr);
    API::TimeZoneEvent event;
    event.name = "UTC";
    API::upload_tz_event("data-key-never-logged", event);
    const std::string text = log_text();
    EXPECT_EQ(std::string::npos, text.find("data-key-never-logged"));
    EXPECT_NE(std::string::npos, text.find("[API:upload_client_event] menu_selected"));
    EXPECT_NE(std::string::npos, text.find("[API:upload_tz_event]"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
