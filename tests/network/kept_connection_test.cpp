// Each thread keeps its libcurl handle, and with it its connection to the
// service, between requests: a pass of calls pays one TLS handshake, and
// nothing one request set (its headers, the trusted authority, a proxy and
// its credentials) carries into the next.

#include "network/request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "network/api.h"
#include "network/network_exceptions.h"
#include "support/network_fixture.h"

namespace wl {
namespace tests {
namespace {

namespace API = WLCore::Network::API;
using network::method_get;
using network::method_post;
using network::request;

class KeptConnectionTest : public network_test {
protected:
    // Runs `work` on a thread of its own: a worker whose handle has no
    // connection yet.
    static void on_new_worker(const std::function<void()>& work) {
        std::thread worker([&work] {
            try {
                work();
            } catch (const WLCore::Network::Exception& error) {
                ADD_FAILURE() << "a call failed: " << error.message;
            } catch (const std::exception& error) {
                ADD_FAILURE() << "a call failed: " << error.what();
            }
        });
        worker.join();
    }

    // Polls (in real time, at most 10 s) for what the mock records from
    // another thread.
    template <class Condition>
    static bool eventually_true(Condition condition) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static std::set<int> connections_used() {
        std::set<int> used;
        for (const auto& sent : mock().requests()) used.insert(sent.connection);
        return used;
    }
};

TEST_F(KeptConnectionTest, APullPassOfFiveRequestsMakesOneTlsHandshake) {
    // The calls of a pull cycle: settings, browser support, messages,
    // alerts, web notifications.
    network::close_kept_connections();  // no connection kept from before
    on_new_worker([] {
        API::get_config();
        API::get_browser_support_list();
        API::get_messages();
        API::get_alerts();
        API::get_unread_web_notifications("data-key-1");
    });
    EXPECT_EQ(5u, mock().requests().size());
    EXPECT_EQ(1, mock().tls_handshakes());
    EXPECT_EQ(1u, connections_used().size());
}

TEST_F(KeptConnectionTest, TwoTransfersAtOnceNeverShareAHandle) {
    network::close_kept_connections();  // no connection kept from before
    mock_reply held = mock_reply::json({{"messages", nlohmann::json::array()}});
    held.hold = true;
    mock().script("POST", "/messages", held);
    std::thread waiting([] {
        request r("/messages", mock().host(), "k");
        EXPECT_EQ(200, r.perform(method_post).status);
    });
    ASSERT_TRUE(eventually_true([] { return !mock().requests("POST", "/messages").empty(); }));
    // While the first waits for its reply, a second transfer opens its own
    // connection.
    on_new_worker([] { API::get_alerts(); });
    mock().release();
    waiting.join();
    EXPECT_EQ(2, mock().tls_handshakes());
    EXPECT_EQ(2u, connections_used().size());

    // Both handles are kept: later passes on two workers need no handshake.
    on_new_worker([] { API::get_config(); });
    on_new_worker([] { API::get_alerts(); });
    EXPECT_EQ(2, mock().tls_handshakes());
}

TEST_F(KeptConnectionTest, NoHeaderOfOneRequestIsSentWithTheNext) {
    on_new_worker([] {
        request first("/api/resource/user_global_states", mock().host(), "k");
        first.add_header("Authorization", "Bearer: data-key-1");
        first.perform(method_get);
        request second("/api/resource/user_global_states", mock().host(), "k");
        second.perform(method_get);
    });
    const auto sent = mock().requests();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(sent[0].connection, sent[1].connection);
    EXPECT_TRUE(sent[0].has_header("Authorization"));
    EXPECT_FALSE(sent[1].has_header("Authorization"));
}

TEST_F(KeptConnectionTest, AConnectionVerifiedAgainstOneAuthorityIsNotUsedUnderAnother) {
    std::string second_failure;
    on_new_worker([&second_failure] {
        request trusted("/messages", mock().host(), "k");
        trusted.perform(method_post);
        network::tests::set_certificate_authority_file(mock().untrusted_ca_file());
        try {
            request untrusted("/messages", mock().host(), "k");
            untrusted.perform(method_post);
        } catch (const WLCore::Network::CurlError& error) {
            second_failure = error.message;
        }
    });
    EXPECT_FALSE(second_failure.empty()) << "the kept connection was used without the new authority's check";
    EXPECT_EQ(1u, mock().requests("POST", "/messages").size());
}

TEST_F(KeptConnectionTest, AProxyAndItsCredentialsHoldForTheirRequestOnly) {
    mock().allow_tunnel();
    const std::string tunnel = "localhost:" + std::to_string(mock().https_port());
    on_new_worker([this] {
        request direct("/messages", mock().host(), "k");
        direct.perform(method_post);

        settings->set_proxy_server("127.0.0.1");
        settings->set_proxy_port(std::to_string(mock().http_port()));
        settings->set_proxy_username("proxy-user");
        settings->set_proxy_password_hash("proxy-password-1");
        request proxied("/api/alerts", mock().host(), "k");
        EXPECT_EQ(200, proxied.perform(method_post).status);

        settings->set_proxy_server("");
        settings->set_proxy_port("");
        request direct_again("/config", mock().host(), "k");
        direct_again.perform(method_post);
    });
    const auto connects = mock().requests("CONNECT", tunnel);
    ASSERT_EQ(2u, connects.size()) << "one ask without credentials, one with them";
    EXPECT_TRUE(connects[1].has_header("Proxy-Authorization"));
    // Each request went its own way: the last one did not take the tunnel.
    const auto direct = mock().requests("POST", "/messages").at(0);
    const auto proxied = mock().requests("POST", "/api/alerts").at(0);
    const auto direct_again = mock().requests("POST", "/config").at(0);
    EXPECT_NE(direct.connection, proxied.connection);
    EXPECT_NE(proxied.connection, direct_again.connection);
    EXPECT_EQ(direct.connection, direct_again.connection);
}

}  // namespace
}  // namespace tests
}  // namespace wl
