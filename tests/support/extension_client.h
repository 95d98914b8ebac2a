#pragma once
// A browser extension for tests: a websocket client on its own I/O thread
// that connects to the extension server on 127.0.0.1, sends text frames and
// collects what the server sends back. Every wait is bounded.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wl {
namespace tests {

class extension_client {
public:
    using milliseconds = std::chrono::milliseconds;
    static constexpr milliseconds default_limit{10000};

    // Connects to ws://127.0.0.1:port + target and waits for the outcome.
    explicit extension_client(std::uint16_t port, const std::string& target = "/?wlext");
    ~extension_client();
    extension_client(const extension_client&) = delete;
    extension_client& operator=(const extension_client&) = delete;

    // Whether the handshake succeeded; otherwise the HTTP status of the
    // refusal (0 when there was no HTTP answer).
    bool is_open() const;
    int refusal_status() const;

    // Sends one text frame; false when the connection is not open.
    bool send(const std::string& text);
    // Sends a hello and waits for the reply; the reply's text, or nothing.
    std::optional<std::string> hello(const std::string& account_key, int protocol_version = 1);

    // The next frame the server sent, waiting up to limit for it.
    std::optional<std::string> next_message(milliseconds limit = default_limit);
    // How many frames wait unread.
    std::size_t waiting_messages() const;

    // Waits until the server closed the connection; true when it did.
    bool wait_closed(milliseconds limit = default_limit);
    // The close code and reason the server sent (after wait_closed).
    int close_code() const;
    std::string close_reason() const;

    // Closes from this side (code 1000) and waits for the end.
    void close();

private:
    struct session;
    std::unique_ptr<session> session_;
};

// Many extensions at once, as a burst of browsers would connect: every
// connection starts together on one I/O thread, and each sends its first
// frame as soon as it is open. Every wait is bounded.
class extension_swarm {
public:
    using milliseconds = std::chrono::milliseconds;

    extension_swarm(std::uint16_t port, std::size_t count, const std::string& first_frame,
                    const std::string& target = "/?wlext");
    ~extension_swarm();
    extension_swarm(const extension_swarm&) = delete;
    extension_swarm& operator=(const extension_swarm&) = delete;

    std::size_t size() const;
    // Waits until every connection was refused, was closed, or is open and
    // has received a frame; true when all did within limit.
    bool wait_settled(milliseconds limit = extension_client::default_limit);
    bool is_open(std::size_t index) const;
    // The frames connection `index` received, in order.
    std::vector<std::string> messages(std::size_t index) const;
    // Waits until connection `index` has received `count` frames in all.
    bool wait_messages(std::size_t index, std::size_t count, milliseconds limit = extension_client::default_limit);
    bool send(std::size_t index, const std::string& text);
    // Waits until no connection is open any more.
    bool wait_all_closed(milliseconds limit = extension_client::default_limit);
    // The close code the server sent on connection `index` (0 when none).
    int close_code(std::size_t index) const;

private:
    struct session;
    std::unique_ptr<session> session_;
};

// Waits (in real time, at most limit) until condition() holds; for what the
// server does on its own thread after a peer's action.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = extension_client::default_limit);

}  // namespace tests
}  // namespace wl

#include <thread>

namespace wl {
namespace tests {

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tests
}  // namespace wl
