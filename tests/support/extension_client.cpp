#include "support/extension_client.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

namespace wl {
namespace tests {

using client_type = websocketpp::client<websocketpp::config::asio_client>;

struct extension_client::session {
    enum class phase { connecting, open, refused, closed };

    client_type client;
    websocketpp::connection_hdl connection;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable changed;
    phase now = phase::connecting;
    int status = 0;
    int code = 0;
    std::string reason;
    std::deque<std::string> messages;

    void set(phase next) {
        std::lock_guard<std::mutex> guard(mutex);
        now = next;
        changed.notify_all();
    }

    template <class Condition>
    bool wait(milliseconds limit, Condition condition) {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, limit, condition);
    }
};

extension_client::extension_client(std::uint16_t port, const std::string& target) : session_(new session) {
    session& s = *session_;
    s.client.clear_access_channels(websocketpp::log::alevel::all);
    s.client.clear_error_channels(websocketpp::log::elevel::all);
    s.client.init_asio();
    s.client.set_open_handler([&s](websocketpp::connection_hdl) { s.set(session::phase::open); });
    s.client.set_fail_handler([&s](websocketpp::connection_hdl handle) {
        std::error_code error;
        auto connection = s.client.get_con_from_hdl(handle, error);
        {
            std::lock_guard<std::mutex> guard(s.mutex);
            if (connection) s.status = connection->get_response_code();
        }
        s.set(session::phase::refused);
    });
    s.client.set_close_handler([&s](websocketpp::connection_hdl handle) {
        std::error_code error;
        auto connection = s.client.get_con_from_hdl(handle, error);
        {
            std::lock_guard<std::mutex> guard(s.mutex);
            if (connection) {
                s.code = connection->get_remote_close_code();
                s.reason = connection->get_remote_close_reason();
            }
        }
        s.set(session::phase::closed);
    });
    s.client.set_message_handler([&s](websocketpp::connection_hdl, client_type::message_ptr frame) {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.messages.push_back(frame->get_payload());
        s.changed.notify_all();
    });

    std::error_code error;
    auto connection = s.client.get_connection("ws://127.0.0.1:" + std::to_string(port) + target, error);
    if (error) {
        s.set(session::phase::refused);
        return;
    }
    s.connection = connection->get_handle();
    s.client.connect(connection);
    s.thread = std::thread([&s] { s.client.run(); });
    s.wait(default_limit, [&s] { return s.now != session::phase::connecting; });
}

extension_client::~extension_client() {
    close();
    session& s = *session_;
    s.client.stop();
    if (s.thread.joinable()) s.thread.join();
}

bool extension_client::is_open() const {
    std::lock_guard<std::mutex> guard(session_->mutex);
    return session_->now == session::phase::open;
}

int extension_client::refusal_status() const {
    std::lock_guard<std::mutex> guard(session_->mutex);
    return session_->status;
}

bool extension_client::send(const std::string& text) {
    if (!is_open()) return false;
    std::error_code error;
    session_->client.send(session_->connection, text, websocketpp::frame::opcode::text, error);
    return !error;
}

std::optional<std::string> extension_client::hello(const std::string& account_key, int protocol_version) {
    const nlohmann::json frame = {{"message_id", 0}, {"account_key", account_key}, {"protocol_version", protocol_version}};
    if (!send(frame.dump())) return std::nullopt;
    return next_message();
}

std::optional<std::string> extension_client::next_message(milliseconds limit) {
    session& s = *session_;
    std::unique_lock<std::mutex> guard(s.mutex);
    if (!s.changed.wait_for(guard, limit, [&s] { return !s.messages.empty(); })) return std::nullopt;
    std::string text = std::move(s.messages.front());
    s.messages.pop_front();
    return text;
}

std::size_t extension_client::waiting_messages() const {
    std::lock_guard<std::mutex> guard(session_->mutex);
    return session_->messages.size();
}

bool extension_client::wait_closed(milliseconds limit) {
    session& s = *session_;
    return s.wait(limit, [&s] { return s.now == session::phase::closed || s.now == session::phase::refused; });
}

int extension_client::close_code() const {
    std::lock_guard<std::mutex> guard(session_->mutex);
    return session_->code;
}

std::string extension_client::close_reason() const {
    std::lock_guard<std::mutex> guard(session_->mutex);
    return session_->reason;
}

void extension_client::close() {
    if (!is_open()) return;
    std::error_code error;
    session_->client.close(session_->connection, websocketpp::close::status::normal, "", error);
    if (!error) wait_closed();
}

struct extension_swarm::session {
    enum class phase { connecting, open, refused, closed };
    struct member {
        websocketpp::connection_hdl connection;
        phase now = phase::connecting;
        int code = 0;
        std::vector<std::string> messages;
    };

    client_type client;
    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<member> members;

    template <class Condition>
    bool wait(milliseconds limit, Condition condition) {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, limit, condition);
    }
    void update(std::size_t index, phase next) {
        std::lock_guard<std::mutex> guard(mutex);
        members[index].now = next;
        changed.notify_all();
    }
};

extension_swarm::extension_swarm(std::uint16_t port, std::size_t count, const std::string& first_frame,
                                 const std::string& target)
    : session_(new session) {
    session& s = *session_;
    s.members.resize(count);
    s.client.clear_access_channels(websocketpp::log::alevel::all);
    s.client.clear_error_channels(websocketpp::log::elevel::all);
    s.client.init_asio();
    const std::string address = "ws://127.0.0.1:" + std::to_string(port) + target;
    for (std::size_t index = 0; index < count; ++index) {
        std::error_code error;
        auto connection = s.client.get_connection(address, error);
        if (error) {
            s.members[index].now = session::phase::refused;
            continue;
        }
        connection->set_open_handler([&s, index, first_frame](websocketpp::connection_hdl handle) {
            s.update(index, session::phase::open);
            std::error_code ignored;
            s.client.send(handle, first_frame, websocketpp::frame::opcode::text, ignored);
        });
        connection->set_fail_handler([&s, index](websocketpp::connection_hdl) { s.update(index, session::phase::refused); });
        connection->set_close_handler([&s, index](websocketpp::connection_hdl handle) {
            std::error_code error;
            auto closed = s.client.get_con_from_hdl(handle, error);
            {
                std::lock_guard<std::mutex> guard(s.mutex);
                if (closed) s.members[index].code = closed->get_remote_close_code();
            }
            s.update(index, session::phase::closed);
        });
        connection->set_message_handler([&s, index](websocketpp::connection_hdl, client_type::message_ptr frame) {
            std::lock_guard<std::mutex> guard(s.mutex);
            s.members[index].messages.push_back(frame->get_payload());
            s.changed.notify_all();
        });
        s.members[index].connection = connection->get_handle();
        s.client.connect(connection);
    }
    s.thread = std::thread([&s] { s.client.run(); });
}

extension_swarm::~extension_swarm() {
    session& s = *session_;
    s.client.stop();
    if (s.thread.joinable()) s.thread.join();
}

std::size_t extension_swarm::size() const { return session_->members.size(); }

bool extension_swarm::wait_settled(milliseconds limit) {
    session& s = *session_;
    return s.wait(limit, [&s] {
        for (const auto& each : s.members)
            if (each.now == session::phase::connecting || (each.now == session::phase::open && each.messages.empty()))
                return false;
        return true;
    });
}

bool extension_swarm::is_open(std::size_t index) const {
    std::lock_guard<std::mutex> guard(session_->mutex);
    return session_->members.at(index).now == session::phase::open;
}

std::vector<std::string> extension_swarm::messages(std::size_t index) const {
    std::lock_guard<std::mutex> guard(session_->mutex);
    return session_->members.at(index).messages;
}

bool extension_swarm::wait_messages(std::size_t index, std::size_t count, milliseconds limit) {
    session& s = *session_;
    return s.wait(limit, [&s, index, count] { return s.members.at(index).messages.size() >= count; });
}

bool extension_swarm::send(std::size_t index, const std::string& text) {
    if (!is_open(index)) return false;
    std::error_code error;
    session_->client.send(session_->members.at(index).connection, text, websocketpp::frame::opcode::text, error);
    return !error;
}

bool extension_swarm::wait_all_closed(milliseconds limit) {
    session& s = *session_;
    return s.wait(limit, [&s] {
        for (const auto& each : s.members)
            if (each.now == session::phase::open || each.now == session::phase::connecting) return false;
        return true;
    });
}

int extension_swarm::close_code(std::size_t index) const {
    std::lock_guard<std::mutex> guard(session_->mutex);
    return session_->members.at(index).code;
}

}  // namespace tests
}  // namespace wl
