// Load on the extension server, in two processes so that the server's CPU
// time is its own:
//   extension_bench serve SECONDS KEY PORT_FILE
//       runs the server and a scanner that asks for the address once a
//       second for SECONDS, then prints the frames handled, the ask's
//       latency and the process's CPU time;
//   extension_bench clients PORT KEY CLIENTS RATE SECONDS
//       connects CLIENTS extensions that report blocked addresses RATE times
//       a second each for SECONDS, then prints the block commands each got.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "WLCore/debug_log.h"
#include "support/config_guard.h"
#include "support/extension_client.h"
#include "WLCore/wl_time.h"
#include "tracking/extended_info_grabber_url_websocket.h"
#include "tracking/extension_server.h"
#include "tracking/focus_manager.h"

namespace {

using clock_type = std::chrono::steady_clock;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

int serve(int seconds, const std::string& key, const std::string& port_file) {
    wl::tests::config_guard guard;
    guard.settings().set_account_key(key);  // the default log level: every frame is logged, as in use
    // A focus session (as the user's shared state starts one) blocking the
    // site that every client reports.
    wl::FocusManager focus;
    wl::FocusManager::set_test_instance(&focus);
    wl::FocusManager::UserGlobalState shared;
    shared.state_type = wl::FocusManager::state_running;
    shared.start_time_epoch = wl::whole_seconds(wl::current_time());
    shared.expiration = *shared.start_time_epoch + 3600;
    focus.respondToUGS(shared);
    focus.set_block_list({"blocked.example"});
    wl::common_extended_info_grabber_url_websocket method("chrome", "chrome", "websocket", guard.settings());
    if (wl::extension_server_port() == 0) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    std::ofstream(port_file) << wl::extension_server_port() << "\n";

    const double cpu_before = cpu_seconds();
    const auto wall_before = clock_type::now();
    std::vector<double> latencies;
    std::size_t fresh = 0;
    auto next = clock_type::now() + std::chrono::seconds(1);
    for (int scan = 0; scan < seconds; ++scan, next += std::chrono::seconds(1)) {
        std::this_thread::sleep_until(next);
        const auto asked = clock_type::now();
        const std::string address = method.get_extended_info();
        latencies.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - asked).count());
        if (!address.empty()) ++fresh;
    }
    const double wall = std::chrono::duration<double>(clock_type::now() - wall_before).count();
    const double cpu = cpu_seconds() - cpu_before;
    const std::size_t frames = count(guard.log_text(), "[websocket server] Incoming message: ");

    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double share) { return latencies[static_cast<std::size_t>(share * (latencies.size() - 1))]; };
    std::printf("server: frames handled            %zu\n", frames);
    std::printf("server: scans with a fresh address %zu of %zu\n", fresh, latencies.size());
    std::printf("server: address ask latency (us)   median %.1f  p99 %.1f  max %.1f   (yardstick: under 1000 us)\n",
                percentile(0.5), percentile(0.99), latencies.back());
    std::printf("server: CPU                        %.2f s in %.1f s = %.1f%% of one core   (yardstick: under 10%%)\n", cpu, wall,
                100.0 * cpu / wall);
    wl::FocusManager::set_test_instance(nullptr);
    return 0;
}

int clients(std::uint16_t port, const std::string& key, int count_of_clients, int rate, int seconds) {
    std::vector<std::unique_ptr<wl::tests::extension_client>> extensions;
    for (int index = 0; index < count_of_clients; ++index) {
        extensions.push_back(std::make_unique<wl::tests::extension_client>(port));
        if (!extensions.back()->hello(key)) {
            std::fprintf(stderr, "client %d got no hello reply\n", index);
            return 1;
        }
    }
    std::vector<std::size_t> commands(extensions.size(), 0);
    std::size_t sent = 0;
    const auto period = std::chrono::microseconds(1000000 / rate);
    auto next = clock_type::now();
    const auto end = next + std::chrono::seconds(seconds);
    for (long round = 0; next < end; ++round, next += period) {
        std::this_thread::sleep_until(next);
        for (std::size_t index = 0; index < extensions.size(); ++index) {
            const std::string url = "https://blocked.example/" + std::to_string(index) + "/" + std::to_string(round);
            if (extensions[index]->send(R"({"message_id":2,"url":")" + url + R"("})")) ++sent;
            while (extensions[index]->next_message(std::chrono::milliseconds(0))) ++commands[index];
        }
    }
    // The last scans' commands.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (std::size_t index = 0; index < extensions.size(); ++index)
        while (extensions[index]->next_message(std::chrono::milliseconds(0))) ++commands[index];

    const auto fewest = *std::min_element(commands.begin(), commands.end());
    const auto most = *std::max_element(commands.begin(), commands.end());
    std::printf("clients: %d clients, address reports sent %zu (yardstick: %d)\n", count_of_clients, sent,
                count_of_clients * rate * seconds);
    std::printf("clients: block commands per client  fewest %zu  most %zu   (yardstick: about %d each, none at 0)\n", fewest, most,
                seconds);
    std::printf("clients: every client got its block command: %s\n", fewest > 0 ? "yes" : "NO");
    return fewest > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "serve" && argc == 5) return serve(std::atoi(argv[2]), argv[3], argv[4]);
    if (mode == "clients" && argc == 7)
        return clients(static_cast<std::uint16_t>(std::atoi(argv[2])), argv[3], std::atoi(argv[4]), std::max(1, std::atoi(argv[5])),
                       std::atoi(argv[6]));
    std::fprintf(stderr, "usage: extension_bench serve SECONDS KEY PORT_FILE | clients PORT KEY CLIENTS RATE SECONDS\n");
    return 2;
}
