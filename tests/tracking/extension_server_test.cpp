// The extension server over a real loopback websocket: the port search,
// the "wlext" check, hellos accepted and refused, address reports reaching
// the websocket capture method, block commands, stopping, and the frames and
// clients that must not hurt the others.

#include "tracking/extension_server.h"

#include <gtest/gtest.h>

#include <asio.hpp>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/wl_time.h"
#include "support/config_guard.h"
#include "support/extension_client.h"
#include "support/fakes/fake_clock.h"
#include "support/focus_session.h"
#include "support/installed.h"
#include "tracking/extended_info_grabber_factory.h"
#include "tracking/extended_info_grabber_url_websocket.h"
#include "tracking/focus_manager.h"

namespace wl {
namespace tests {
namespace {

using namespace std::chrono_literals;

const std::string account_key = "a1b2c3d4e5f60718293a4b5c6d7e8f90";
const std::string valid_reply = R"({"message_id":1,"protocol_version":1,"valid":true})";
const std::string refused_reply = R"({"message_id":1,"protocol_version":1,"valid":false})";
// 2024-06-01 12:00:00 UTC
constexpr time_point start_ticks = 17172432000000000;

std::string report(const std::string& url) { return R"({"message_id":2,"url":")" + url + R"("})"; }

// A plain TCP listener holding one port, as another program would.
class port_holder {
public:
    explicit port_holder(std::uint16_t port) : acceptor_(io_) {
        std::error_code error;
        acceptor_.open(asio::ip::tcp::v4(), error);
#if !defined(_WIN32)
        // Past closed connections of the port must not keep it free.
        if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
#endif
        if (!error) acceptor_.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
        if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
        holds_ = !error;
    }
    bool holds() const { return holds_; }

private:
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    bool holds_ = false;
};

bool port_is_free(std::uint16_t port) { return port_holder(port).holds(); }

std::string hello_frame(const std::string& key) {
    return R"({"message_id":0,"account_key":")" + key + R"(","protocol_version":1})";
}

// A peer that writes its own bytes: a handshake of an old draft, half a
// request, or a handshake and then silence. Every read is bounded.
class raw_peer {
public:
    explicit raw_peer(std::uint16_t port) : socket_(io_) {
        std::error_code error;
        socket_.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
    }
    void write(const std::string& bytes) {
        std::error_code error;
        asio::write(socket_, asio::buffer(bytes), error);
    }
    // The status code of the server's answer (0 when none came in time).
    int status() {
        asio::streambuf reply;
        std::error_code error = asio::error::would_block;
        asio::async_read_until(socket_, reply, "\r\n", [&](const std::error_code& read_error, std::size_t) { error = read_error; });
        io_.restart();
        io_.run_for(std::chrono::seconds(10));
        if (error) return 0;
        std::istream line(&reply);
        std::string version;
        int code = 0;
        line >> version >> code;
        return code;
    }

private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
};

std::string handshake_request(const std::string& version_lines) {
    return "GET /?wlext HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + version_lines +
           "\r\n";
}

// Runs the last stop on a thread of its own; true when it returned within
// `limit`. When it did not, `release` drops the peers that hold it, so that
// the test can still end.
template <class Release>
bool stop_returns_within(std::chrono::milliseconds limit, Release release) {
    std::promise<void> done;
    std::future<void> stopped = done.get_future();
    std::thread stopper([&done] {
        stop_extension_server();
        done.set_value();
    });
    const bool in_time = stopped.wait_for(limit) == std::future_status::ready;
    if (!in_time) release();
    stopper.join();
    return in_time;
}

class ExtensionServer : public testing::Test {
protected:
    void SetUp() override {
        settings().set_debug_log_level(static_cast<std::int32_t>(log_mask::error | log_mask::url_capture | log_mask::service));
        settings().set_account_key(account_key);
        saved_limits_ = current_extension_server_limits();
    }
    void TearDown() override {
        while (extension_server_port() != 0) stop_extension_server();
        set_extension_server_limits(saved_limits_);
    }

    config& settings() { return guard_.settings(); }
    std::string log() const { return guard_.log_text(); }

    // Starts the server and fails the test when it does not run.
    std::uint16_t start() {
        EXPECT_TRUE(start_extension_server());
        EXPECT_NE(extension_server_port(), 0);
        return extension_server_port();
    }

    std::unique_ptr<extension_client> valid_client(std::uint16_t port) {
        auto client = std::make_unique<extension_client>(port);
        EXPECT_TRUE(client->is_open());
        EXPECT_EQ(client->hello(account_key), valid_reply);
        return client;
    }

    // A hello round trip: once its reply is back, every frame sent before
    // it on that connection has been handled.
    static void settle(extension_client& client, const std::string& key = account_key) {
        ASSERT_TRUE(client.hello(key).has_value());
    }

    config_guard guard_;
    extension_server_limits saved_limits_;
};

TEST_F(ExtensionServer, ListensOnTheFirstFreePortOfTheListAndLogsIt) {
    const std::vector<std::uint16_t>& ports = extension_ports();
    ASSERT_EQ(ports.size(), 32u);
    EXPECT_EQ(ports.front(), 16587);
    EXPECT_EQ(ports.back(), 9014);

    port_holder first(ports[0]);  // held by "another program" (or already taken)
    std::uint16_t expected = 0;
    for (std::size_t index = 1; index < ports.size() && expected == 0; ++index)
        if (port_is_free(ports[index])) expected = ports[index];
    ASSERT_NE(expected, 0);

    EXPECT_EQ(start(), expected);
    EXPECT_NE(log().find("[websocket_server] Connected on port: " + std::to_string(expected)), std::string::npos);
    EXPECT_NE(log().find("[websocket_server] Failed to start listen on websocket server: "), std::string::npos);
}

TEST_F(ExtensionServer, AllPortsTakenFailsTheStartAndALaterStartTriesAgain) {
    std::vector<std::unique_ptr<port_holder>> holders;
    for (std::uint16_t port : extension_ports()) holders.push_back(std::make_unique<port_holder>(port));

    EXPECT_FALSE(start_extension_server());
    EXPECT_EQ(extension_server_port(), 0);
    EXPECT_NE(log().find("Caught std::exception while starting websocket server: \"[websocket_server] Found no valid port to connect.\""),
              std::string::npos);
    stop_extension_server();  // no start held: nothing happens

    // The capture method exists without a server and finds nothing.
    {
        common_extended_info_grabber_url_websocket method("chrome", "chrome", "websocket", settings());
        EXPECT_EQ(method.get_extended_info(), "");
    }

    holders.back().reset();
    EXPECT_EQ(start(), extension_ports().back());
}

TEST_F(ExtensionServer, ListensOnLoopbackOnlyAndNoOtherSocketTakesItsPort) {
    const std::uint16_t port = start();

    // Bound to 127.0.0.1 itself, not to every address: 127.0.0.2 (also
    // loopback) finds nothing listening.
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    std::error_code error;
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.2"), port), error);
    EXPECT_TRUE(error) << "connected through another address than 127.0.0.1";

    // A socket asking for address reuse cannot bind the port either.
    asio::ip::tcp::acceptor thief(io);
    thief.open(asio::ip::tcp::v4());
    thief.set_option(asio::socket_base::reuse_address(true));
    thief.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
    EXPECT_TRUE(error) << "another socket took the server's port";

    extension_client client(port);
    EXPECT_TRUE(client.is_open());
}

TEST_F(ExtensionServer, AcceptsOnlyRequestsWhoseQueryCarriesWlext) {
    const std::uint16_t port = start();
    struct row {
        const char* target;
        bool accepted;
    };
    const row rows[] = {
        {"/?wlext", true},       {"/socket?v=1&wlext=1", true}, {"/?a=b?wlext", true},
        {"/", false},            {"/wlext", false},             {"/?extension", false},
        {"/?WLEXT", false},      {"/wlext?", false},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.target);
        extension_client client(port, each.target);
        EXPECT_EQ(client.is_open(), each.accepted);
        if (!each.accepted) {
            EXPECT_EQ(client.refusal_status(), 400);
        }
    }
    EXPECT_NE(log().find("[websocket server] Extension connecting (1 connection(s))"), std::string::npos);
}

TEST_F(ExtensionServer, HelloIsValidOnlyWithTheHeldKeyAndVersionOne) {
    const std::uint16_t port = start();
    struct row {
        const char* name;
        std::string frame;
        const std::string& reply;
    };
    const row rows[] = {
        {"held key, version 1", R"({"message_id":0,"account_key":")" + account_key + R"(","protocol_version":1})", valid_reply},
        {"members in another order, extra member",
         R"({"extra":[1,2],"protocol_version":1,"account_key":")" + account_key + R"(","message_id":0})", valid_reply},
        {"version 1.0", R"({"message_id":0,"account_key":")" + account_key + R"(","protocol_version":1.0})", valid_reply},
        {"version 2", R"({"message_id":0,"account_key":")" + account_key + R"(","protocol_version":2})", refused_reply},
        {"version 0", R"({"message_id":0,"account_key":")" + account_key + R"(","protocol_version":0})", refused_reply},
        {"other key", R"({"message_id":0,"account_key":"0000","protocol_version":1})", refused_reply},
        {"key with one more character", R"({"message_id":0,"account_key":")" + account_key + R"(x","protocol_version":1})", refused_reply},
        {"key cut short", R"({"message_id":0,"account_key":")" + account_key.substr(0, 31) + R"(","protocol_version":1})", refused_reply},
        {"empty key", R"({"message_id":0,"account_key":"","protocol_version":1})", refused_reply},
        {"huge version", R"({"message_id":0,"account_key":")" + account_key + R"(","protocol_version":1e300})", refused_reply},
        {"version past 64 bits", R"({"message_id":0,"account_key":")" + account_key + R"(","protocol_version":18446744073709551617})", refused_reply},
        {"negative version", R"({"message_id":0,"account_key":")" + account_key + R"(","protocol_version":-1})", refused_reply},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.name);
        extension_client client(port);
        ASSERT_TRUE(client.send(each.frame));
        EXPECT_EQ(client.next_message(), each.reply);
    }
}

TEST_F(ExtensionServer, EmptyHeldKeyValidatesNoHello) {
    settings().set_account_key("");  // signed out
    const std::uint16_t port = start();
    extension_client client(port);
    EXPECT_EQ(client.hello(""), refused_reply);
    ASSERT_TRUE(client.send(report("https://example.com/")));
    settle(client, "");
    EXPECT_EQ(current_extension_url().url, "");
}

TEST_F(ExtensionServer, TheLogShowsTheParsedMessageWithoutKeysAtAnyDepthOrAddressQueries) {
    const std::uint16_t port = start();
    auto client = valid_client(port);
    EXPECT_NE(log().find("[websocketpp log]: "), std::string::npos) << "the library's own lines arrive";
    auto expect_nothing_hidden = [this] {
        const std::string text = log();
        for (const std::string& hidden : {account_key, std::string("s3cr3t-token"), std::string("mail-42")})
            EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << "\n" << text;
    };
    const std::string broken = R"({"message_id":0,"account_key":")" + account_key + R"(", broken)";
    struct row {
        const char* name;
        std::string frame;
        std::string logged;
        std::string reply;  // the hello reply it gets, or none
    };
    const row rows[] = {
        {"a hello", hello_frame(account_key), R"({"account_key":"[redacted]","message_id":0,"protocol_version":1})",
         valid_reply},
        {"a member name written with an escape",
         R"({"message_id":0,"account\u005fkey":")" + account_key + R"(","protocol_version":1})",
         R"({"account_key":"[redacted]","message_id":0,"protocol_version":1})", valid_reply},
        {"a key deep inside", R"({"message_id":7,"a":[{"b":{"account_key":")" + account_key + R"("}}]})",
         R"({"a":[{"b":{"account_key":"[redacted]"}}],"message_id":7})", ""},
        {"an address with a query and a fragment", report("https://example.com/inbox?session=s3cr3t-token#mail-42"),
         R"({"message_id":2,"url":"https://example.com/inbox"})", ""},
        {"a frame that is no JSON", broken, "(not JSON, " + std::to_string(broken.size()) + " bytes)", ""},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.name);
        guard_.clear_log();
        ASSERT_TRUE(client->send(each.frame));
        if (!each.reply.empty()) {
            EXPECT_EQ(client->next_message(), each.reply);
        }
        settle(*client);
        EXPECT_NE(log().find("[websocket server] Incoming message: " + each.logged + "\n"), std::string::npos) << log();
        expect_nothing_hidden();
    }
    // The escaped hello counted as a hello, and the address is kept whole
    // for the activity rows.
    EXPECT_EQ(current_extension_url().url, "https://example.com/inbox?session=s3cr3t-token#mail-42");

    // A broken frame's parse error would quote what it read last.
    guard_.clear_log();
    ASSERT_TRUE(client->send(R"({"message_id":2,"url":"https://example.com/?session=s3cr3t-token)"));
    settle(*client);
    EXPECT_NE(log().find("Caught std::exception while handling websocket message: \"[json.exception.parse_error.101]"),
              std::string::npos);

    expect_nothing_hidden();
}

TEST_F(ExtensionServer, HandshakesOfTheOldDraftsAreRefused) {
    const std::uint16_t port = start();
    struct row {
        const char* name;
        std::string request;
        int status;
    };
    const row rows[] = {
        // Draft 76 has no frame limit and no UTF-8 check.
        {"draft 76", "GET /?wlext HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\nUpgrade: WebSocket\r\n"
                     "Origin: http://example.com\r\nSec-WebSocket-Key1: 4 @1  46546xW%0l 1 5\r\n"
                     "Sec-WebSocket-Key2: 12998 5 Y3 1  .P00\r\n\r\n^n:ds[4U",
         400},
        {"version 7", handshake_request("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 7\r\n"), 400},
        {"version 8", handshake_request("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 8\r\n"), 101},
        {"version 13", handshake_request("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"), 101},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.name);
        raw_peer peer(port);
        peer.write(each.request);
        EXPECT_EQ(peer.status(), each.status);
    }
    EXPECT_NE(log().find("[websocket server] Extension connection refused: no Sec-WebSocket-Version 13"), std::string::npos);
}

TEST_F(ExtensionServer, AddressReportsCountOnlyFromAValidConnectionAndReachTheCaptureMethod) {
    const std::uint16_t port = start();
    common_extended_info_grabber_url_websocket method("chrome", "chrome", "websocket", settings());

    extension_client stranger(port);
    ASSERT_TRUE(stranger.is_open());
    ASSERT_TRUE(stranger.send(report("https://stranger.example/")));
    EXPECT_EQ(stranger.hello("not the key"), refused_reply);
    ASSERT_TRUE(stranger.send(report("https://stranger.example/again")));
    settle(stranger, "not the key");
    EXPECT_EQ(current_extension_url().url, "");
    EXPECT_EQ(method.get_extended_info(), "");

    auto extension = valid_client(port);
    ASSERT_TRUE(extension->send(report("https://example.com/a?b=c")));
    ASSERT_TRUE(extension->send(R"({"message_id":2,"url":42})"));  // not a text: ignored
    ASSERT_TRUE(extension->send(R"({"message_id":2})"));           // missing: ignored
    settle(*extension);
    EXPECT_TRUE(current_extension_url().fresh);
    EXPECT_EQ(current_extension_url().url, "https://example.com/a?b=c");
    EXPECT_EQ(method.get_extended_info(), "https://example.com/a?b=c");

    // A later refused hello ends the connection's validity.
    EXPECT_EQ(extension->hello(account_key, 2), refused_reply);
    ASSERT_TRUE(extension->send(report("https://example.com/after")));
    settle(*extension, "wrong");
    EXPECT_EQ(current_extension_url().url, "https://example.com/a?b=c");
}

TEST_F(ExtensionServer, AnAddressOlderThan180SecondsIsNotFresh) {
    installed<fake_clock> clock(start_ticks);
    const std::uint16_t port = start();
    common_extended_info_grabber_url_websocket method("chrome", "chrome", "websocket", settings());
    auto extension = valid_client(port);
    ASSERT_TRUE(extension->send(report("https://example.com/")));
    settle(*extension);

    clock.advance_seconds(180);
    EXPECT_EQ(method.get_extended_info(), "https://example.com/");
    clock.advance_seconds(1);
    const extension_url stale = current_extension_url();
    EXPECT_EQ(stale.url, "https://example.com/");
    EXPECT_FALSE(stale.fresh);
    EXPECT_EQ(method.get_extended_info(), "");

    ASSERT_TRUE(extension->send(report("https://example.com/")));
    settle(*extension);
    EXPECT_EQ(method.get_extended_info(), "https://example.com/");
}

TEST_F(ExtensionServer, TheReporterDisconnectingClearsTheAddressAtOnce) {
    const std::uint16_t port = start();
    auto extension = valid_client(port);
    ASSERT_TRUE(extension->send(report("https://example.com/")));
    settle(*extension);
    ASSERT_TRUE(current_extension_url().fresh);

    extension->close();
    ASSERT_TRUE(eventually([] { return extension_connection_count() == 0; }));
    EXPECT_EQ(current_extension_url().url, "");
    EXPECT_FALSE(current_extension_url().fresh);
    EXPECT_NE(log().find("[websocket server] Extension connection closed, current URL cleared (0 connection(s) left)"),
              std::string::npos);
}

TEST_F(ExtensionServer, ABlockedFreshAddressSendsTheBlockCommandToEveryValidExtension) {
    installed<fake_clock> clock(start_ticks);
    focus_session session({"blocked.example"});
    const std::string blocked = "https://blocked.example/page";
    const std::string block_page = session.block_page_for(blocked);
    ASSERT_FALSE(block_page.empty());
    const std::uint16_t port = start();
    common_extended_info_grabber_url_websocket method("chrome", "chrome", "websocket", settings());

    auto first = valid_client(port);
    auto second = valid_client(port);
    extension_client stranger(port);
    EXPECT_EQ(stranger.hello("wrong"), refused_reply);

    ASSERT_TRUE(second->send(report("https://example.com/")));
    settle(*second);
    EXPECT_EQ(method.get_extended_info(), "https://example.com/");

    ASSERT_TRUE(first->send(report(blocked)));
    settle(*first);
    EXPECT_EQ(method.get_extended_info(), blocked);  // still returned
    const std::string command = R"({"block_url":")" + block_page + R"(","hushblock_duration":1500,"message_id":3,"url":")" +
                                blocked + R"("})";
    EXPECT_EQ(first->next_message(), command);
    EXPECT_EQ(second->next_message(), command);
    EXPECT_NE(log().find("[websocket server] sending (next line):\n\"" + command + "\""), std::string::npos);

    // Sent again at every call while it stays blocked, with the time left.
    clock.advance_seconds(1);
    method.get_extended_info();
    EXPECT_EQ(first->next_message(),
              R"({"block_url":")" + block_page + R"(","hushblock_duration":1499,"message_id":3,"url":")" + blocked + R"("})");

    // The stranger got nothing: its next frame is the reply to a new hello.
    EXPECT_EQ(stranger.hello("wrong"), refused_reply);
    EXPECT_EQ(stranger.waiting_messages(), 0u);

    // An address with a query: the extension gets it whole, the log line of
    // the command shows it without the query, in the block page's too.
    const std::string with_query = blocked + "?session=s3cr3t-token";
    ASSERT_TRUE(first->send(report(with_query)));
    settle(*first);
    guard_.clear_log();
    EXPECT_EQ(method.get_extended_info(), with_query);
    const auto sent = nlohmann::json::parse(first->next_message().value_or("null"));
    EXPECT_EQ(sent.value("url", ""), with_query);
    EXPECT_EQ(sent.value("block_url", ""), session.block_page_for(with_query));
    const std::string shown = R"({"block_url":")" + block_page + R"(","hushblock_duration":1499,"message_id":3,"url":")" +
                              blocked + R"("})";
    EXPECT_NE(log().find("[websocket server] sending (next line):\n\"" + shown + "\"\n"), std::string::npos) << log();

    // Once the session ends nothing is sent.
    session.manager.respondToUGS(FocusManager::UserGlobalState());
    EXPECT_EQ(method.get_extended_info(), with_query);
    EXPECT_EQ(first->hello(account_key), valid_reply);
}

TEST_F(ExtensionServer, StartsAreCountedAndTheLastStopClosesEveryConnection) {
    const std::uint16_t port = start();
    {
        common_extended_info_grabber_url_websocket first("chrome", "chrome", "websocket", settings());
        common_extended_info_grabber_url_websocket second("firefox", "firefox", "websocket", settings());
    }
    EXPECT_EQ(extension_server_port(), port) << "the daemon's start still holds the server";

    auto valid = valid_client(port);
    extension_client unproven(port);
    ASSERT_TRUE(unproven.is_open());

    stop_extension_server();
    EXPECT_EQ(extension_server_port(), 0);
    for (extension_client* client : {valid.get(), &unproven}) {
        ASSERT_TRUE(client->wait_closed());
        EXPECT_EQ(client->close_code(), 1000);
        EXPECT_EQ(client->close_reason(), "WLApp Terminating Connection");
    }
    EXPECT_EQ(extension_connection_count(), 0u);
    stop_extension_server();  // nothing held: nothing happens

    // A later start runs again, on the first port of the list that is free
    // then (another program may have taken the one before).
    const std::uint16_t later = start();
    const auto& ports = extension_ports();
    EXPECT_NE(std::find(ports.begin(), ports.end(), later), ports.end());
    extension_client again(later);
    EXPECT_TRUE(again.is_open());
}

TEST_F(ExtensionServer, TheFactorysWebsocketMethodHoldsTheServerWhileItsChainIsCached) {
    settings().load_builtin_browser_support();
    auto factory = std::make_unique<windows_extended_info_grabber_factory>(settings());
    extended_info_grabber& chrome = factory->get_extended_info_grabber("4242", "chrome");
    ASSERT_EQ(chrome.method_id(), "websocket");
    const std::uint16_t port = extension_server_port();
    ASSERT_NE(port, 0) << "creating the method starts the server";

    auto extension = valid_client(port);
    ASSERT_TRUE(extension->send(report("https://example.com/from-chrome")));
    settle(*extension);
    EXPECT_EQ(chrome.get_extended_info(), "https://example.com/from-chrome");

    factory.reset();
    EXPECT_EQ(extension_server_port(), 0) << "deleting the chain gives the start back";
    EXPECT_TRUE(extension->wait_closed());
}

TEST_F(ExtensionServer, MalformedFramesAreLoggedAndDroppedAndTheConnectionStays) {
    const std::uint16_t port = start();
    auto extension = valid_client(port);
    ASSERT_TRUE(extension->send(report("https://example.com/kept")));
    settle(*extension);

    struct row {
        const char* name;
        std::string frame;
        bool logs_exception;
    };
    std::string deep(60000, '[');
    const row rows[] = {
        {"not JSON", "hello there", true},
        {"truncated object", R"({"message_id":0,"account_key":)", true},
        {"deeply nested arrays", deep, true},
        {"an array", "[0,1,2]", false},
        {"a number", "0", false},
        {"text id", R"({"message_id":"0","account_key":"x","protocol_version":1})", false},
        {"missing id", R"({"account_key":"x","protocol_version":1})", false},
        {"unknown id", R"({"message_id":7})", false},
        {"fractional id", R"({"message_id":2.5,"url":"https://evil.example/"})", false},
        {"huge id", R"({"message_id":1e308,"url":"https://evil.example/"})", false},
        {"id past 64 bits", R"({"message_id":18446744073709551618,"url":"https://evil.example/"})", false},
        {"hello, key a number", R"({"message_id":0,"account_key":5,"protocol_version":1})", true},
        {"hello, key missing", R"({"message_id":0,"protocol_version":1})", true},
        {"hello, version missing", R"({"message_id":0,"account_key":")" + account_key + R"("})", true},
        {"hello, version a text", R"({"message_id":0,"account_key":")" + account_key + R"(","protocol_version":"1"})", true},
    };
    for (const row& each : rows) {
        SCOPED_TRACE(each.name);
        guard_.clear_log();
        ASSERT_TRUE(extension->send(each.frame));
        settle(*extension);  // its reply is the next frame: nothing answered the bad one
        EXPECT_EQ(extension->waiting_messages(), 0u);
        const bool logged = log().find("Caught std::exception while handling websocket message: \"") != std::string::npos;
        EXPECT_EQ(logged, each.logs_exception) << log();
        EXPECT_EQ(current_extension_url().url, "https://example.com/kept");
    }
    EXPECT_TRUE(extension->is_open());
    EXPECT_TRUE(current_extension_url().fresh);
}

TEST_F(ExtensionServer, AHelloWithoutVersionKeepsTheEarlierFlag) {
    const std::uint16_t port = start();
    extension_client client(port);
    ASSERT_TRUE(client.send(R"({"message_id":0,"account_key":")" + account_key + R"("})"));
    ASSERT_TRUE(client.send(report("https://example.com/")));
    EXPECT_EQ(client.hello("wrong"), refused_reply);  // the first frame got no reply
    EXPECT_EQ(current_extension_url().url, "");
    EXPECT_TRUE(client.is_open());
}

TEST_F(ExtensionServer, AnOversizedFrameClosesOnlyItsOwnConnection) {
    const std::uint16_t port = start();
    auto bystander = valid_client(port);
    auto sender = valid_client(port);

    ASSERT_TRUE(sender->send(report(std::string(64 * 1024, 'a'))));
    ASSERT_TRUE(sender->wait_closed());
    EXPECT_EQ(sender->close_code(), 1009);  // message too big

    ASSERT_TRUE(bystander->send(report("https://example.com/")));
    settle(*bystander);
    EXPECT_EQ(current_extension_url().url, "https://example.com/");
}

TEST_F(ExtensionServer, AConnectionWithoutAValidHelloInTimeIsClosed) {
    installed<fake_clock> clock(start_ticks);
    extension_server_limits limits = current_extension_server_limits();
    limits.hello_check_interval = 5ms;  // in real time: how soon the server looks
    set_extension_server_limits(limits);
    const std::uint16_t port = start();

    auto valid = valid_client(port);
    extension_client silent(port);
    extension_client refused(port);
    EXPECT_EQ(refused.hello("wrong"), refused_reply);

    clock.advance_seconds(std::chrono::duration_cast<std::chrono::seconds>(limits.hello_limit).count());
    ASSERT_TRUE(silent.wait_closed());
    EXPECT_EQ(silent.close_code(), 1008);
    ASSERT_TRUE(refused.wait_closed());
    EXPECT_EQ(refused.close_code(), 1008);

    ASSERT_TRUE(valid->send(report("https://example.com/")));
    settle(*valid);
    EXPECT_TRUE(valid->is_open());
    EXPECT_EQ(current_extension_url().url, "https://example.com/");
}

TEST_F(ExtensionServer, AnExtensionThatConnectedBeforeSignInIsValidatedByALaterHello) {
    installed<fake_clock> clock(start_ticks);
    settings().set_account_key("");  // signed out
    const std::uint16_t port = start();

    extension_client early(port);
    EXPECT_EQ(early.hello(account_key), refused_reply);
    extension_client silent(port);
    ASSERT_TRUE(silent.is_open());

    // Minutes later the user signs in; a newcomer makes the server look for
    // connections that waited too long, and these have not.
    clock.advance_seconds(5 * 60);
    settings().set_account_key(account_key);
    extension_client newcomer(port);
    ASSERT_TRUE(newcomer.is_open());
    EXPECT_EQ(early.hello(account_key), valid_reply);
    ASSERT_TRUE(early.send(report("https://example.com/after-sign-in")));
    settle(early);
    EXPECT_EQ(current_extension_url().url, "https://example.com/after-sign-in");

    // Past the hello limit the one that never proved itself goes, at the
    // next newcomer; the proven one and the newer one stay.
    clock.advance_seconds(6 * 60);
    extension_client last(port);
    ASSERT_TRUE(last.is_open());
    ASSERT_TRUE(silent.wait_closed());
    EXPECT_EQ(silent.close_code(), 1008);
    EXPECT_EQ(newcomer.hello(account_key), valid_reply);
    EXPECT_TRUE(early.is_open());
}

TEST_F(ExtensionServer, ManyClientsCannotCrowdOutAValidExtension) {
    extension_server_limits limits = current_extension_server_limits();
    limits.max_connections = 3;
    set_extension_server_limits(limits);
    const std::uint16_t port = start();

    auto valid = valid_client(port);
    std::vector<std::unique_ptr<extension_client>> squatters;
    for (int index = 0; index < 2; ++index) squatters.push_back(std::make_unique<extension_client>(port));
    ASSERT_TRUE(eventually([] { return extension_connection_count() == 3; }));

    // A new extension replaces the oldest connection without a valid hello.
    auto newcomer = valid_client(port);
    ASSERT_TRUE(squatters[0]->wait_closed());
    EXPECT_TRUE(valid->is_open());

    // With every listed connection valid, a further one is refused.
    auto third = valid_client(port);
    ASSERT_TRUE(squatters[1]->wait_closed());
    extension_client refused(port);
    EXPECT_FALSE(refused.is_open());
    EXPECT_EQ(refused.refusal_status(), 503);

    ASSERT_TRUE(valid->send(report("https://example.com/")));
    settle(*valid);
    EXPECT_EQ(current_extension_url().url, "https://example.com/");
}

TEST_F(ExtensionServer, ABurstOfClientsKeepsTheCapServesEveryValidOneAndStopStillReturns) {
    installed<fake_clock> clock(start_ticks);
    focus_session session({"blocked.example"});
    // The cap of the program, and a small one under which most of the burst
    // replaces connections still in their opening handshake.
    for (const std::size_t cap : {std::size_t{64}, std::size_t{4}}) {
        SCOPED_TRACE("cap " + std::to_string(cap));
        extension_server_limits limits = current_extension_server_limits();
        limits.max_connections = cap;
        limits.stop_limit = 300ms;
        set_extension_server_limits(limits);
        const std::uint16_t port = start();
        auto method =
            std::make_unique<common_extended_info_grabber_url_websocket>("chrome", "chrome", "websocket", settings());

        // 200 extensions at once, each sending its hello as soon as it is
        // open; beside them peers that stall in or after the opening
        // handshake.
        auto swarm = std::make_unique<extension_swarm>(port, 200, hello_frame(account_key));
        std::vector<std::unique_ptr<raw_peer>> stallers;
        for (int index = 0; index < 3; ++index) stallers.push_back(std::make_unique<raw_peer>(port));
        stallers[1]->write("GET /?wlext HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        stallers[2]->write(handshake_request("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"));
        ASSERT_TRUE(swarm->wait_settled(std::chrono::seconds(60)));

        // Every connection still open is one the server lists (the silent
        // handshake may be listed too, or replaced): none it let go of
        // lingers, and the cap holds.
        auto open_count = [&] {
            std::size_t open = 0;
            for (std::size_t index = 0; index < swarm->size(); ++index) open += swarm->is_open(index) ? 1 : 0;
            return open;
        };
        ASSERT_TRUE(eventually(
            [&] {
                const std::size_t listed = extension_connection_count();
                return open_count() <= listed && listed <= open_count() + 1;
            },
            std::chrono::seconds(20)))
            << open_count() << " open, " << extension_connection_count() << " listed";
        EXPECT_LE(extension_connection_count(), cap);
        std::vector<std::size_t> valid;
        for (std::size_t index = 0; index < swarm->size(); ++index)
            if (swarm->is_open(index) && swarm->messages(index).front() == valid_reply) valid.push_back(index);
        ASSERT_FALSE(valid.empty());
        EXPECT_LE(valid.size(), cap);

        // Each one told it is valid counts: its report is taken, and the
        // block command reaches every one of them.
        for (const std::size_t index : valid) {
            const std::string url = "https://example.com/" + std::to_string(index);
            ASSERT_TRUE(swarm->send(index, report(url)));
            EXPECT_TRUE(eventually([&] { return current_extension_url().url == url; })) << index;
        }
        const std::string blocked = "https://blocked.example/";
        ASSERT_TRUE(swarm->send(valid.front(), report(blocked)));
        ASSERT_TRUE(eventually([&] { return current_extension_url().url == blocked; }));
        EXPECT_EQ(method->get_extended_info(), blocked);
        method.reset();  // gives its start back: the next stop is the last
        for (const std::size_t index : valid) {
            ASSERT_TRUE(swarm->wait_messages(index, 2)) << index;
            EXPECT_NE(swarm->messages(index)[1].find(R"("message_id":3)"), std::string::npos) << index;
        }

        // The stop returns whatever the peers do (the stalled ones never
        // answer a close); the valid ones got the closing handshake.
        EXPECT_TRUE(stop_returns_within(std::chrono::seconds(20), [&] {
            swarm.reset();
            stallers.clear();
        }));
        EXPECT_EQ(extension_server_port(), 0);
        if (swarm) {
            EXPECT_TRUE(swarm->wait_all_closed());
            for (const std::size_t index : valid) EXPECT_EQ(swarm->close_code(index), 1000) << index;
        }
        EXPECT_EQ(extension_connection_count(), 0u);
    }
}

TEST_F(ExtensionServer, AStopEndsPeersThatNeverAnswerItsCloseWithinItsLimit) {
    extension_server_limits limits = current_extension_server_limits();
    limits.stop_limit = 200ms;
    set_extension_server_limits(limits);
    const std::uint16_t port = start();
    // Open, listed, and deaf: the library alone would wait 5 s for each
    // one's answer to the close.
    std::vector<std::unique_ptr<raw_peer>> deaf;
    for (int index = 0; index < 3; ++index) {
        deaf.push_back(std::make_unique<raw_peer>(port));
        deaf.back()->write(handshake_request("Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"));
        ASSERT_EQ(deaf.back()->status(), 101);
    }
    ASSERT_TRUE(eventually([] { return extension_connection_count() == 3; }));
    EXPECT_TRUE(stop_returns_within(std::chrono::seconds(4), [&] { deaf.clear(); }));
    EXPECT_NE(log().find("[websocket_server] Connections still open after 200 ms: ending them"), std::string::npos);
    EXPECT_EQ(extension_connection_count(), 0u);
}

TEST(ExtensionServerExit, AProgramThatEndsWhileAStartIsHeldEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            config_guard guard;
            if (!start_extension_server()) std::exit(3);
            std::exit(0);  // no stop: the start is still held at exit
        },
        testing::ExitedWithCode(0), "");
}

TEST(ExtensionServerLog, LibraryLinesReachTheDebugLogCutAt4096Characters) {
    config_guard guard;
    guard.settings().set_debug_log_level(static_cast<std::int32_t>(log_mask::url_capture));
    std::ostream& stream = impl::wllog_stream();
    stream << std::string(5000, 'x') << "\n" << std::flush;
    stream << "next line\n" << std::flush;
    const std::string text = guard.log_text();
    EXPECT_NE(text.find("[websocketpp log]: " + std::string(4096, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(text.find(std::string(4097, 'x')), std::string::npos);
    EXPECT_NE(text.find("[websocketpp log]: next line\n"), std::string::npos);
}

}  // namespace
}  // namespace tests
}  // namespace wl
