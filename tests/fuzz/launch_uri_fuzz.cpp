// A mutation loop over what reaches the client from outside as a launch URI:
// the link handler (and its parser), the hand-over from a second start
// through the mailbox to the UI loop's read, and raw mailbox bytes. It runs
// under the sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer
// stop it at the first fault) with a fixed seed and a bounded count:
//
//     launch_uri_fuzz [--seed N] [--count N]
//
// Inputs are made from the links' own pieces (schemes, paths, query pairs
// with keys and values that are or look like tokens, in any letter case,
// repeated and malformed) and then mutated byte by byte. Besides the
// sanitizers it checks, and ends with exit code 1 at the first failure:
//   - no token reaches the debug log: a secret of an input that sits only in
//     the value of a "token=" pair (any letter case) never appears in the
//     log lines that input caused;
//   - what the parser would send to the service as a token is always such
//     a value, which the log's redaction hides;
//   - a URI handed over by a second start is read back by the first whole
//     (or refused whole when longer than 2047 bytes), once, and the mailbox
//     is all zero afterwards.
// The last line gives the figures.

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "WLCore/debug_log.h"
#include "desktop/ui/launch_uri_handler.h"
#include "desktop/ui/launch_uri_mailbox.h"
#include "platform/single_instance.h"
#include "support/config_guard.h"
#include "support/fakes/fake_single_instance.h"
#include "support/installed.h"
#include "support/recording_shell.h"

namespace wl {
namespace tests {
namespace {

using random_engine = std::mt19937_64;

std::size_t below(random_engine& rng, std::size_t limit) { return static_cast<std::size_t>(rng() % limit); }

template <std::size_t N>
const char* one_of(random_engine& rng, const char* const (&choices)[N]) {
    return choices[below(rng, N)];
}

// The links' own pieces; the more likely ones listed more than once.
const char* const schemes[] = {"wendlow://", "wendlow://", "wendlow://", "wendlow://", "wendlow://",
                               "WENDLOW://", "Wendlow://", "wendlow:/",  "wendlow:",   "",
                               "https://",   " wendlow://", "wendlow://wendlow://"};
const char* const paths[] = {"activate",        "activate",          "activate",  "activate/",       "activate//",
                             "activateX",       "ACTIVATE",          "assistant/open", "assistant/focus",
                             "assistant/open/", "assistant",         "assistant/", "assistant/focus/x", "",
                             "token=",          "activate?token=",   "activate/../assistant/open"};
const char* const separators[] = {"?", "?", "?", "?", "", "#", "??", "/?", "&", "?&"};
const char* const keys[] = {"token",  "token",  "token",  "TOKEN",  "Token",    "tOkEn",  "x",     "",
                            "source", "token ", "xtoken", "to ken", "token%3D", "&token", "token?"};
const char* const equals[] = {"=", "=", "=", "=", "", "==", "=a=", "=&", "=token="};
const char* const joins[] = {"&", "&", "&", "&&", "", "&=&", "?"};
const char interesting[] = {'&', '=', '?', '#', '/', ':', '\0', 't', 'T',
                            'o', 'k', 'e', 'n', '%', '\n', '\xff', '\x80'};

// A fresh secret: "Sx" and 12 random letters and digits, which no other
// input holds (a mutation that cuts one leaves a text of 11 that is still
// its own).
std::string secret(random_engine& rng) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text = "Sx";
    for (int i = 0; i < 12; ++i) text += alphabet[below(rng, sizeof alphabet - 1)];
    return text;
}

std::string make_input(random_engine& rng) {
    std::string text = one_of(rng, schemes);
    text += one_of(rng, paths);
    text += one_of(rng, separators);
    const std::size_t pairs = below(rng, 6);
    for (std::size_t i = 0; i < pairs; ++i) {
        if (i > 0) text += one_of(rng, joins);
        text += one_of(rng, keys);
        text += one_of(rng, equals);
        switch (below(rng, 40)) {
            case 0:
            case 1:
            case 2: break;
            case 3:
            case 4: text += secret(rng) + "=" + secret(rng); break;
            case 5:
            case 6: text += secret(rng) + "#" + secret(rng); break;
            case 7: text += std::string(1900 + below(rng, 200), 'v'); break;  // about the mailbox's size
            default: text += secret(rng); break;
        }
    }
    const std::size_t mutations = below(rng, 5);
    for (std::size_t i = 0; i < mutations; ++i) {
        const std::size_t at = text.empty() ? 0 : below(rng, text.size() + 1);
        const char byte = below(rng, 2) ? interesting[below(rng, sizeof interesting)] : static_cast<char>(rng());
        switch (below(rng, 3)) {
            case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
            case 1:
                if (at < text.size()) text.erase(at, 1);
                break;
            default:
                if (at < text.size()) text[at] = byte;
                break;
        }
    }
    return text;
}

// The bytes of the text that a "token=" pair's value covers, as anyone
// would read it: from each "token=" in any letter case to the next "&".
std::vector<bool> token_values(const std::string& text) {
    std::vector<bool> covered(text.size(), false);
    for (std::size_t at = 0; at + 6 <= text.size(); ++at) {
        bool pair = true;
        for (std::size_t i = 0; i < 6 && pair; ++i) {
            pair = std::tolower(static_cast<unsigned char>(text[at + i])) == "token="[i];
        }
        if (!pair) continue;
        std::size_t end = text.find('&', at + 6);
        if (end == std::string::npos) end = text.size();
        for (std::size_t i = at + 6; i < end; ++i) covered[i] = true;
    }
    return covered;
}

// The secrets (texts of "Sx" and at least 10 letters and digits) that the
// input holds only inside token values.
std::vector<std::string> hidden_secrets(const std::string& text) {
    const std::vector<bool> covered = token_values(text);
    std::vector<std::string> found;
    for (std::size_t at = text.find("Sx"); at != std::string::npos; at = text.find("Sx", at + 1)) {
        std::size_t end = at + 2;
        while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
        if (end - at < 12) continue;
        const std::string candidate = text.substr(at, end - at);
        bool only_hidden = true;
        for (std::size_t other = text.find(candidate); other != std::string::npos && only_hidden;
             other = text.find(candidate, other + 1)) {
            for (std::size_t i = other; i < other + candidate.size(); ++i) {
                if (!covered[i]) only_hidden = false;
            }
        }
        if (only_hidden) found.push_back(candidate);
    }
    return found;
}

// A token the parser found is the whole of one token value.
bool is_a_token_value(const std::string& text, const std::string& token) {
    if (token.empty()) return true;
    const std::vector<bool> covered = token_values(text);
    for (std::size_t at = text.find("token=" + token); at != std::string::npos;
         at = text.find("token=" + token, at + 1)) {
        const std::size_t start = at + 6;
        const std::size_t end = start + token.size();
        if ((end == text.size() || text[end] == '&') && covered[start]) return true;
    }
    return false;
}

struct figures {
    std::uint64_t inputs = 0;
    std::uint64_t handled = 0;
    std::uint64_t recognised = 0;
    std::uint64_t tokens_parsed = 0;
    std::uint64_t handed_over = 0;
    std::uint64_t refused_as_too_long = 0;
    std::uint64_t raw_reads = 0;
    std::uint64_t secrets_checked = 0;
    std::uint64_t log_bytes = 0;
};

int failed(const std::string& what, const std::string& input) {
    std::fprintf(stderr, "FAIL: %s\ninput (%zu bytes): %s\n", what.c_str(), input.size(),
                 launch_uri_for_log(input).c_str());
    return 1;
}

// A first instance's mailbox of 2048 zero bytes.
void empty_mailbox(fake_single_instance& instances) {
    instances.write_from_elsewhere(launch_uri_mailbox_name(), std::string(platform::launch_mailbox::size, '\0'));
}

bool mailbox_all_zero(fake_single_instance& instances) {
    const auto bytes = instances.mailbox_bytes(launch_uri_mailbox_name());
    if (!bytes) return false;
    for (const char each : *bytes) {
        if (each != '\0') return false;
    }
    return true;
}

int run(std::uint64_t seed, std::uint64_t count) {
    config_guard guard;
    config& settings = guard.settings();
    settings.set_url("localhost:1");  // nothing may leave the machine
    settings.set_debug_log_level(0x2);
    // Signed in: every token link asks first, and the shell says no.
    settings.set_account_key("fuzz-account-key");
    settings.set_data_key("fuzz-data-key");
    installed_ui<recording_shell> shell;
    installed<fake_single_instance> instances;
    instances.create_elsewhere(launch_uri_mailbox_name());

    random_engine rng(seed);
    figures figure;
    std::vector<std::string> batch_secrets;
    std::vector<std::string> batch_inputs;
    const auto started = std::chrono::steady_clock::now();

    // One pass over the log: every secret begins with "Sx".
    auto check_log = [&]() -> int {
        const std::string log = debug_log::read_all();
        figure.log_bytes += log.size();
        std::unordered_map<std::string, std::size_t> secrets;
        std::set<std::size_t> lengths;
        for (std::size_t i = 0; i < batch_secrets.size(); ++i) {
            secrets.emplace(batch_secrets[i], i);
            lengths.insert(batch_secrets[i].size());
        }
        for (std::size_t at = log.find("Sx"); at != std::string::npos; at = log.find("Sx", at + 1)) {
            for (const std::size_t length : lengths) {
                const auto found = secrets.find(log.substr(at, length));
                if (found != secrets.end()) {
                    return failed("a token reached the log: " + found->first, batch_inputs[found->second]);
                }
            }
        }
        figure.secrets_checked += batch_secrets.size();
        batch_secrets.clear();
        batch_inputs.clear();
        debug_log::restart();
        shell.clear_records();
        while (shell.pop_event().kind != UI_EVENT_NONE) {
        }
        return 0;
    };

    for (std::uint64_t n = 0; n < count; ++n) {
        const std::string input = make_input(rng);
        ++figure.inputs;
        for (const std::string& hidden : hidden_secrets(input)) {
            batch_secrets.push_back(hidden);
            batch_inputs.push_back(input);
        }
        const std::string token = parse_activation_url(input);
        if (!token.empty()) ++figure.tokens_parsed;
        if (!is_a_token_value(input, token)) return failed("the parser's token is no token value: " + token, input);

        switch (below(rng, 4)) {
            case 0: {
                // A second start hands it over; the first's loop reads it.
                wl::tests::forget_single_instance_state();
                empty_mailbox(instances);
                instances.hold_elsewhere(single_instance_mutex_name());
                const std::string argument = input.substr(0, input.find('\0'));
                const char* argv[] = {"wendlow.exe", argument.c_str()};
                const bool link = is_launch_uri(argument);
                if (forward_launch_uri(2, argv) != link) return failed("a second start did not end", input);
                wl::tests::forget_single_instance_state();
                open_launch_uri_mailbox();
                const bool fits = argument.size() <= platform::launch_mailbox::max_text;
                const bool read = read_launch_uri_mailbox();
                if (read != (link && fits)) return failed("the hand-over was not read back once", input);
                if (link && !fits) ++figure.refused_as_too_long;
                if (read) ++figure.handed_over;
                if (read_launch_uri_mailbox()) return failed("a URI was read twice", input);
                if (!mailbox_all_zero(instances)) return failed("the mailbox was not emptied", input);
                break;
            }
            case 1: {
                // Whatever bytes another process left there: a text up to
                // the first NUL is taken and all 2048 bytes emptied.
                wl::tests::forget_single_instance_state();
                open_launch_uri_mailbox();
                empty_mailbox(instances);
                instances.write_from_elsewhere(launch_uri_mailbox_name(), input);
                const bool text = !input.empty() && input[0] != '\0';
                if (read_launch_uri_mailbox() != text) return failed("the mailbox's text was not taken", input);
                ++figure.raw_reads;
                if (text && !mailbox_all_zero(instances)) return failed("the mailbox was not emptied", input);
                break;
            }
            default:
                ++figure.handled;
                if (handle_wendlow_uri(input)) ++figure.recognised;
                break;
        }
        if ((n + 1) % 2000 == 0 || n + 1 == count) {
            if (const int result = check_log()) return result;
        }
    }
    wl::tests::forget_single_instance_state();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "launch_uri_fuzz: seed %llu: %llu inputs in %.1f s (%llu handled, %llu recognised, %llu tokens parsed, "
        "%llu handed over and read back, %llu refused as too long, %llu raw mailbox reads); %llu secrets checked "
        "against %.1f MB of log: none leaked\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(figure.inputs), seconds,
        static_cast<unsigned long long>(figure.handled), static_cast<unsigned long long>(figure.recognised),
        static_cast<unsigned long long>(figure.tokens_parsed), static_cast<unsigned long long>(figure.handed_over),
        static_cast<unsigned long long>(figure.refused_as_too_long), static_cast<unsigned long long>(figure.raw_reads),
        static_cast<unsigned long long>(figure.secrets_checked), static_cast<double>(figure.log_bytes) / 1e6);
    return 0;
}

}  // namespace
}  // namespace tests
}  // namespace wl

int main(int argc, char** argv) {
    std::uint64_t seed = 20260302;
    std::uint64_t count = 1000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--count") == 0) count = std::strtoull(argv[i + 1], nullptr, 10);
    }
    return wl::tests::run(seed, count);
}
