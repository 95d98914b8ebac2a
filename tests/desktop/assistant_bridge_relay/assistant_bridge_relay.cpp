// The client's side of the Assistant page's browser test
// (tests/resources/assistant_bridge_browser_test.py starts it): the real UI
// logic and page bridge over the fake web view, in the world of the UI
// tests (settings in a temporary folder, the fake clock, a recording
// shell), with the built-in page put into the page cache as the client puts
// it. A websocket on 127.0.0.1 stands in for the web view's channel: what
// the page posts arrives as the web view's messages (with the address of
// the document that posted them), and every script the client runs in the
// page goes back to it. The UI ticks every 100 ms, the fake clock moving
// 250 ms each time.
//
// It prints "relay: " and a JSON line: the port, the page's file and
// address, and the bootstrap script. Then it reads commands on standard
// input, one a line, and answers each with one "relay: " JSON line:
//   state               what the client did and holds now
//   pause N | unpause   the user pauses or unpauses from the tray
//   feed                the service says the page's feed changed
//   visible             the Assistant is shown
//   done                the end (so is the end of the input)

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include "WLCore/config.h"
#include "desktop/ui/assistant_bridge.h"
#include "desktop/ui/assistant_bridge_page.h"
#include "support/fakes/fake_web_view.h"
#include "support/installed.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"
#include "tracking/focus_manager.h"
#include "tracking/webview_cache_manager.h"

namespace wl {
namespace tests {
namespace {

using nlohmann::json;
using server_type = websocketpp::server<websocketpp::config::asio>;

void say(const json& line) {
    std::cout << "relay: " << line.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
}

class RelayTest : public ui_logic_test<recording_shell> {
public:
    RelayTest() {
        sign_in();
        WebviewCacheManager::installBundledIfMissing();
    }

    json state() {
        json calls = json::array();
        for (const recorded_call& call : shell.calls()) {
            json one = json::array({call.operation});
            for (const std::string& argument : call.arguments) one.push_back(argument);
            calls.push_back(one);
        }
        return {{"page_ready", shell.is_page_ready()},
                {"calls", calls},
                {"scripts", shell.scripts().size()},
                {"paused", now() < settings().get_paused_until()},
                {"strict_focus", settings().get_strict_focus()},
                {"feed_updated", settings().get_feed_updated()},
                {"ui_sounds_on", settings().get_ui_sounds_on()},
                {"focus_state", focus.state()},
                {"focus_seconds_remaining", focus.secondsRemaining()}};
    }

    json command(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        if (verb == "state") return state();
        if (verb == "pause") {
            int minutes = 0;
            words >> minutes;
            shell.on_start_pause(minutes);
        } else if (verb == "unpause") {
            shell.on_end_pause();
        } else if (verb == "feed") {
            settings().set_feed_updated(true);
            ui_event feed;
            feed.kind = UI_EVENT_FEED_UPDATED;
            shell.queue_event(feed);
        } else if (verb == "visible") {
            shell.set_assistant_visible(true);
        } else {
            return {{"error", "unknown command"}};
        }
        return {{"ok", true}};
    }

    installed<fake_web_view> web_view;
    bridged_page_view page{shell};
};

TEST_F(RelayTest, RelaysBetweenTheBrowserAndTheClient) {
    server_type server;
    server.clear_access_channels(websocketpp::log::alevel::all);
    server.clear_error_channels(websocketpp::log::elevel::all);
    server.init_asio();
    server.set_reuse_addr(true);

    websocketpp::connection_hdl page_connection;
    bool connected = false;
    std::size_t scripts_sent = 0;

    // The scripts the client ran in the page since the last time go to the
    // page that is connected now (a reloaded page connects anew).
    auto forward_scripts = [&] {
        if (!connected) return;
        const std::vector<std::string> scripts = shell.scripts();
        for (; scripts_sent < scripts.size(); ++scripts_sent) {
            websocketpp::lib::error_code error;
            server.send(page_connection, scripts[scripts_sent], websocketpp::frame::opcode::text, error);
        }
    };
    server.set_open_handler([&](websocketpp::connection_hdl connection) {
        page_connection = connection;
        connected = true;
    });
    server.set_close_handler([&](websocketpp::connection_hdl connection) {
        if (!page_connection.owner_before(connection) && !connection.owner_before(page_connection)) connected = false;
    });
    server.set_message_handler([&](websocketpp::connection_hdl, server_type::message_ptr frame) {
        const json posted = json::parse(frame->get_payload(), nullptr, false);
        if (!posted.is_object() || !posted.contains("source") || !posted.contains("message")) return;
        web_view.deliver_web_message(posted.value("source", ""), posted.value("message", ""));
        forward_scripts();
    });

    server.listen(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    server.start_accept();
    websocketpp::lib::error_code error;
    const auto endpoint = server.get_local_endpoint(error);
    ASSERT_FALSE(error) << error.message();

    asio::steady_timer ticker(server.get_io_service());
    std::function<void()> next_tick = [&] {
        ticker.expires_after(std::chrono::milliseconds(100));
        ticker.async_wait([&](const std::error_code& failed) {
            if (failed) return;
            clock.advance(std::chrono::milliseconds(250));
            EXPECT_EQ(tick(), 0);
            forward_scripts();
            next_tick();
        });
    };
    next_tick();

    auto stop = [&] {
        ticker.cancel();
        server.stop_listening();
        if (connected) server.close(page_connection, websocketpp::close::status::going_away, "done", error);
        connected = false;
    };

    // Commands arrive on their own thread and are carried out on this one,
    // the UI thread, one after another.
    std::thread reader([&] {
        std::string line;
        while (std::getline(std::cin, line) && line != "done") {
            std::promise<void> answered;
            asio::post(server.get_io_service(), [&] {
                say(command(line));
                forward_scripts();
                answered.set_value();
            });
            answered.get_future().wait();
        }
        asio::post(server.get_io_service(), [&] {
            say({{"ok", true}});
            stop();
        });
    });

    say({{"port", endpoint.port()},
         {"page_file", Wendlow::UI::assistant_page_file()},
         {"page_address", page.address()},
         {"bootstrap", Wendlow::UI::assistant_bootstrap_script()},
         {"data_key", settings().get_data_key()}});
    server.run();
    reader.join();
}

}  // namespace
}  // namespace tests
}  // namespace wl
