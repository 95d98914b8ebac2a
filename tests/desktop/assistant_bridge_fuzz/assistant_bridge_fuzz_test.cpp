// The page bridge under a million mutated page messages (a fixed seed, so a
// failure repeats): every message goes the whole way a real one goes, from
// the web view through the window's side to the handler and the actions it
// reaches, with the debug log writing every category. Nothing may crash
// (the sanitizers watch), and no secret may reach the log: not a key the
// settings hold, wherever the page puts it, nor the value of a secret
// member of a message that is still JSON.
//
// Half the inputs are changed as JSON (members replaced by numbers that do
// not fit, floats, -0, texts, nested values, other events), half as bytes
// (flipped, cut, repeated, spliced, JSON tokens put in). A secret planted
// under a secret name is checked only in the JSON half: changed as bytes,
// its name may stop being a secret one.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "WLCore/config.h"
#include "desktop/ui/assistant_bridge.h"
#include "desktop/ui/assistant_bridge_json.h"
#include "desktop/ui/assistant_bridge_page.h"
#include "network/request.h"
#include "support/fakes/fake_web_view.h"
#include "support/installed.h"
#include "support/recording_shell.h"
#include "support/ui_logic_fixture.h"

namespace wl {
namespace tests {
namespace {

using nlohmann::json;

constexpr std::uint64_t seed = 20260302;
constexpr std::size_t input_count = 1000000;
constexpr std::size_t batch = 4000;  // inputs between two reads of the log

const std::string held_key = "data-key-FUZZ-0123456789abcdef";
const std::string account = "account-key-FUZZ-0123456789";
const std::string member_secret = "pw-FUZZ-member-secret";  // under secret names only
const std::string byte_secret = "pw-BYTES";                 // the byte half's stand-in

std::vector<json> seeds(const std::string& secret) {
    const std::string params = json{{"user", {{"password", secret}, {"name", "x"}}}, {"list", {1, 2}}}.dump();
    return {
        {{"event", "assistant_ready"}},
        {{"event", "open_settings"}},
        {{"event", "open_help"}},
        {{"event", "pause"}, {"duration", 30}},
        {{"event", "pause"}, {"duration", ""}},
        {{"event", "unpause"}},
        {{"event", "start_schedule_override"}},
        {{"event", "end_schedule_override"}},
        {{"event", "start_hushblock"}, {"duration", 25}, {"duration_unit", "minutes"}, {"token", secret}},
        {{"event", "start_hushblock"}, {"duration", 0}},
        {{"event", "update_cached_file"}},
        {{"event", "login_clicked"}},
        {{"event", "check_version"}},
        {{"event", "set_proxy_settings"},
         {"server", "127.0.0.1"},
         {"port", "9"},
         {"username", secret},
         {"password", secret},
         {"callback_function", "WLX.proxyDone"}},
        {{"event", "quit"}},
        {{"event", "feed_read"}},
        {{"event", "open_url"}, {"url", "https://app.example/x?token=1"}},
        {{"event", "ajax_post"}, {"url", "/api/x"}, {"callback_function", "cb"}, {"params", params}},
        {{"event", "check_global_state"}},
        {{"event", "close_assistant_window"}},
        {{"event", "sounds_toggle"}, {"enabled", true}},
        {{"event", "focus_end_notify_toggle"}, {"enabled", false}},
        {{"event", "strict_focus_toggle"}, {"enabled", true}},
        {{"event", "set_always_on_top"}, {"checked", "true"}},
        {{"event", "sign_out"}},
        {{"event", "set_dark_mode"}, {"enabled", "true"}},
        {{"event", "detach_window"}},
        {{"event", "wrapper_height_changed"}, {"newHeight", 480}},
        {{"event", "wrapper_width_changed"}, {"newWidth", 320}},
        {{"event", "resize_frame_ready"}, {"width", 600}, {"height", 800}},
        {{"event", "open_url"}, {"url", held_key}, {"nested", {{"deep", {{"api_key", secret}}}}}},
    };
}

const std::vector<std::string> tokens = {
    "\"",   "{",    "}",   "[",     "]",    ":",    ",",     "\\",    "\\u0000", "\\ud800", "-0",   "0.0",
    "1e400", "-1e-400", "18446744073709551616", "9223372036854775808", "-9223372036854775809", "2147483648",
    "4294967296", "true", "null", "\"event\"", "\"\"", "\xff", "\xc3", "\xe2\x80\xa8", "\"ajax_post\"",
    "\"pause\"", "\"start_hushblock\"", "\"seconds\"", "\"//evil.example/\"", "\"javascript:x\"",
};

class mutator {
public:
    explicit mutator(std::uint64_t start) : random_(start) {}

    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < static_cast<std::size_t>(percent); }

    json value(int depth = 0) {
        switch (below(depth > 3 ? 12 : 15)) {
        case 0: return json(static_cast<std::int64_t>(random_()));
        case 1: return json(static_cast<std::uint64_t>(random_()));
        case 2: return json(std::numeric_limits<std::int64_t>::min());
        case 3: return json(std::numeric_limits<std::uint64_t>::max());
        case 4: return json::parse("-0");
        case 5: return json(-0.0);
        case 6: return json(std::uniform_real_distribution<double>(-1e12, 1e12)(random_));
        case 7: return json(static_cast<std::int64_t>(below(200)) - 100);
        case 8: return json(chance(50));
        case 9: return json(nullptr);
        case 10: return json(tokens[below(tokens.size())]);
        case 11: return json(std::string(below(40), static_cast<char>('a' + below(26))));
        case 12: {
            json array = json::array();
            for (std::size_t i = below(4); i > 0; --i) array.push_back(value(depth + 1));
            return array;
        }
        case 13: {
            json object = json::object();
            for (std::size_t i = below(4); i > 0; --i) object[std::string(1, static_cast<char>('a' + below(26)))] = value(depth + 1);
            return object;
        }
        default: return json(value(depth + 1).dump(-1, ' ', false, json::error_handler_t::replace));  // a text that holds JSON
        }
    }

    // Changed as JSON: members replaced, added, removed, or the event of
    // another seed; secrets stay where they were.
    std::string as_json(json message, const std::vector<json>& all) {
        for (std::size_t changes = 1 + below(3); changes > 0; --changes) {
            if (!message.is_object() || message.empty()) break;
            auto member = message.begin();
            std::advance(member, static_cast<std::ptrdiff_t>(below(message.size())));
            const std::string key = member.key();
            if (Wendlow::UI::is_secret_member_name(key)) continue;
            switch (below(5)) {
            case 0: message.erase(key); break;
            case 1: message["extra" + std::to_string(below(3))] = value(); break;
            case 2: message["event"] = all[below(all.size())].value("event", ""); break;
            default: message[key] = value(); break;
            }
        }
        if (chance(3)) message = json::array({message});
        return message.dump(-1, ' ', false, json::error_handler_t::replace);
    }

    std::string as_bytes(std::string text, const std::vector<std::string>& all) {
        for (std::size_t changes = 1 + below(4); changes > 0; --changes) {
            const std::size_t at = below(text.size() + 1);
            switch (below(6)) {
            case 0:
                if (!text.empty()) text[below(text.size())] ^= static_cast<char>(1u << below(8));
                break;
            case 1: text.insert(at, tokens[below(tokens.size())]); break;
            case 2: text.erase(at, below(8)); break;
            case 3: text.insert(at, text.substr(below(text.size() + 1), below(16))); break;
            case 4: {
                const std::string& other = all[below(all.size())];
                text = text.substr(0, at) + other.substr(std::min(other.size(), below(other.size() + 1)));
                break;
            }
            default: text.insert(at, std::string(below(80), chance(50) ? '[' : '{')); break;
            }
        }
        return text;
    }

private:
    std::mt19937_64 random_;
};

class BridgeFuzzTest : public ui_logic_test<recording_shell> {
public:
    BridgeFuzzTest() {
        // Every web call fails at once on a closed loopback port.
        network::tests::set_connectivity_probe_address("http://127.0.0.1:9/");
        restore();
    }
    ~BridgeFuzzTest() override {
        Wendlow::UI::Assistant::finish_requests(std::chrono::seconds(30));
        focus.wait_for(FocusManager::operation::start);
        focus.wait_for(FocusManager::operation::stop);
        network::tests::set_connectivity_probe_address(std::string());
    }

    // What a message may have changed and the run needs: signing out from
    // the page resets the keys and the log level, and a proxy the page
    // stored (any text a mutation put there) would send the next request to
    // a name the system's resolver looks up: the run stays on loopback.
    void restore() {
        config& s = settings();
        if (!s.get_proxy_server().empty()) s.set_proxy_server(std::string());
        if (!s.get_proxy_port().empty()) s.set_proxy_port(std::string());
        if (s.get_data_key() != held_key) s.set_data_key(held_key);
        if (s.get_account_key() != account) s.set_account_key(account);
        if (s.get_debug_log_level() != 0xffffu) s.set_debug_log_level(0xffff);
        if (s.get_url() != "localhost:1") s.set_url("localhost:1");
    }

    installed<fake_web_view> web_view;
    bridged_page_view page{shell};
};

TEST_F(BridgeFuzzTest, AMillionMutatedMessagesCrashNothingAndLeakNoSecret) {
    mutator mutate(seed);
    const std::vector<json> json_seeds = seeds(member_secret);
    std::vector<std::string> byte_seeds;
    for (const json& one : seeds(byte_secret)) byte_seeds.push_back(one.dump());

    const auto started = std::chrono::steady_clock::now();
    std::size_t leaks = 0;
    std::size_t parsed = 0;
    for (std::size_t i = 0; i < input_count; ++i) {
        const bool structured = i % 2 == 0;
        const std::string input = structured ? mutate.as_json(json_seeds[mutate.below(json_seeds.size())], json_seeds)
                                             : mutate.as_bytes(byte_seeds[mutate.below(byte_seeds.size())], byte_seeds);
        parsed += json::accept(input);
        // Work of an earlier message still starting (a page request, a
        // download) would read the proxy this one stores before it is taken
        // back: none is left going.
        if (input.find("proxy") != std::string::npos) {
            ASSERT_TRUE(shell.finish_background_work(std::chrono::seconds(30)));
        }
        ASSERT_TRUE(web_view.deliver_web_message(page.address(), input));
        restore();
        if (i % 64 == 63) {
            clock.advance(std::chrono::milliseconds(250));
            tick();
        }
        if (i % batch == batch - 1 || i + 1 == input_count) {
            const std::string log = guard.log_text();
            for (const std::string& secret : {held_key, account, member_secret}) {
                const std::size_t found = log.find(secret);
                if (found == std::string::npos) continue;
                ++leaks;
                ADD_FAILURE() << "secret in the log before input " << i << ": "
                              << log.substr(log.rfind('\n', found) + 1, 300);
            }
            ASSERT_EQ(leaks, 0u);
            guard.clear_log();
            shell.clear_records();
            while (shell.pop_alert_message()) {
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[fuzz] %zu inputs (%zu of them JSON), seed %llu, %.1f s, no crash, no secret in the log\n", input_count,
                parsed, static_cast<unsigned long long>(seed), seconds);
}

}  // namespace
}  // namespace tests
}  // namespace wl
