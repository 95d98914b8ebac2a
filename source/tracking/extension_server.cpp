#include "tracking/extension_server.h"

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/wl_time.h"

#include <nlohmann/json.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>
#include <utility>

#if defined(_WIN32)
#include <winsock2.h>
#endif

namespace wl {

namespace impl {

void wllog_buffer::put(char character) {
    if (character == '\n') {
        line_ += character;
        debug_log::write("[websocketpp log]: " + line_, log_mask::url_capture);
        line_.clear();
    } else if (line_.size() < line_limit) {
        line_ += character;
    }
}

wllog_buffer::int_type wllog_buffer::overflow(int_type character) {
    if (traits_type::eq_int_type(character, traits_type::eof())) return traits_type::not_eof(character);
    std::lock_guard<std::mutex> guard(mutex_);
    put(traits_type::to_char_type(character));
    return character;
}

std::streamsize wllog_buffer::xsputn(const char* text, std::streamsize count) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (std::streamsize index = 0; index < count; ++index) put(text[index]);
    return count;
}

std::ostream& wllog_stream() {
    static wllog_buffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

}  // namespace impl

namespace {

using server_type = websocketpp::server<websocketpp::config::asio>;
using connection_handle = websocketpp::connection_hdl;
using nlohmann::json;

constexpr std::uint32_t error_capture = log_mask::error | log_mask::url_capture;  // 0x202
constexpr duration fresh_limit = 180 * ticks_per_second;
const char* const terminating_reason = "WLApp Terminating Connection";

struct ExtensionConnection {
    connection_handle connection;
    int protocol_version = 0;
    bool valid = false;
    // Closes the connection when no valid hello came in time; touched only
    // on the I/O thread.
    std::shared_ptr<asio::steady_timer> hello_timer;
};

struct server_state {
    server_type endpoint;
    std::thread io_thread;
    int start_count = 0;
    bool handlers_installed = false;
    std::uint16_t port = 0;

    std::mutex mutex;  // the connection list, the current address, the limits
    std::vector<ExtensionConnection> connections;
    std::string current_url;
    connection_handle reporter;
    time_point report_time = invalid_time();
    extension_server_limits limits;
};

server_state& state() {
    static server_state instance;
    return instance;
}

bool same_connection(const connection_handle& a, const connection_handle& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Compares without stopping at the first difference, so the time taken does
// not tell a guesser how much of a key was right.
bool equal_in_constant_time(const std::string& a, const std::string& b) {
    const std::size_t length = std::max(a.size(), b.size());
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t index = 0; index < length; ++index) {
        const unsigned char left = index < a.size() ? static_cast<unsigned char>(a[index]) : 0;
        const unsigned char right = index < b.size() ? static_cast<unsigned char>(b[index]) : 0;
        difference |= static_cast<unsigned char>(left ^ right);
    }
    return difference == 0;
}

// Whether a JSON number is exactly `wanted`, without converting a huge or
// fractional number into an int.
bool number_equals(const json& value, std::int64_t wanted) {
    if (value.is_number_unsigned()) return wanted >= 0 && value.get<std::uint64_t>() == static_cast<std::uint64_t>(wanted);
    if (value.is_number_integer()) return value.get<std::int64_t>() == wanted;
    if (value.is_number_float()) return value.get<double>() == static_cast<double>(wanted);
    return false;
}

// A JSON number as an int, held at the int's range.
int clamped_int(const json& value) {
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    if (value.is_number_unsigned()) {
        const std::uint64_t number = value.get<std::uint64_t>();
        return number > static_cast<std::uint64_t>(high) ? std::numeric_limits<int>::max() : static_cast<int>(number);
    }
    if (value.is_number_integer()) {
        const std::int64_t number = value.get<std::int64_t>();
        return static_cast<int>(std::clamp<std::int64_t>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    const double number = value.get<double>();
    if (!(number == number)) return 0;  // NaN cannot come from JSON text, but stay defined
    return static_cast<int>(std::clamp(number, low, high));
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void close_connection(const connection_handle& connection, websocketpp::close::status::value code, const std::string& reason) {
    std::error_code error;
    state().endpoint.close(connection, code, reason, error);
    if (error) debug_log::write("Failed to stop listening on websocket server: " + error.message(), error_capture);
}

// Under the mutex.
void cancel_hello_timer(ExtensionConnection& entry) {
    if (entry.hello_timer) {
        entry.hello_timer->cancel();
        entry.hello_timer.reset();
    }
}

void on_hello_timeout(const connection_handle& connection) {
    server_state& s = state();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        auto entry = std::find_if(s.connections.begin(), s.connections.end(),
                                  [&](const ExtensionConnection& each) { return same_connection(each.connection, connection); });
        if (entry == s.connections.end() || entry->valid) return;
        entry->hello_timer.reset();
    }
    debug_log::write("[websocket server] Extension connection without a valid hello in time, closing it", log_mask::url_capture);
    std::error_code error;
    s.endpoint.close(connection, websocketpp::close::status::policy_violation, "No valid hello", error);
}

bool accept_extension(const connection_handle& connection) {
    server_state& s = state();
    server_type::connection_ptr handle = s.endpoint.get_con_from_hdl(connection);
    const std::string& target = handle->get_resource();
    const std::size_t question = target.find('?');
    const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
    if (query.find("wlext") == std::string::npos) return false;  // the library answers 400

    connection_handle replaced;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        if (s.connections.size() >= s.limits.max_connections) {
            auto unproven = std::find_if(s.connections.begin(), s.connections.end(),
                                         [](const ExtensionConnection& each) { return !each.valid; });
            if (unproven == s.connections.end()) {
                debug_log::write("[websocket server] Extension connection refused: " + std::to_string(s.connections.size()) +
                                     " connection(s) with a valid hello already",
                                 error_capture);
                handle->set_status(websocketpp::http::status_code::service_unavailable);
                return false;
            }
            replaced = unproven->connection;
            cancel_hello_timer(*unproven);
            s.connections.erase(unproven);
        }
        ExtensionConnection entry;
        entry.connection = connection;
        entry.hello_timer = std::make_shared<asio::steady_timer>(s.endpoint.get_io_service(), s.limits.hello_limit);
        entry.hello_timer->async_wait([connection](const std::error_code& error) {
            if (!error) on_hello_timeout(connection);
        });
        s.connections.push_back(std::move(entry));
        debug_log::write("[websocket server] Extension connecting (" + std::to_string(s.connections.size()) + " connection(s))",
                         log_mask::url_capture);
    }
    if (!replaced.expired()) {
        debug_log::write("[websocket server] Too many connections: closing the oldest one without a valid hello", error_capture);
        std::error_code error;
        s.endpoint.close(replaced, websocketpp::close::status::try_again_later, "Too many connections", error);
    }
    return true;
}

bool on_extension_validate(connection_handle connection) {
    try {
        return accept_extension(connection);
    } catch (const std::exception& error) {
        debug_log::write("[websocket server] Refused a connection: " + quoted(error.what()), error_capture);
    } catch (...) {
        debug_log::write("[websocket server] Refused a connection after an unknown exception", error_capture);
    }
    return false;
}

void forget_extension_connection(const connection_handle& connection, const std::string& reason) {
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    bool removed = false;
    auto entry = std::find_if(s.connections.begin(), s.connections.end(),
                              [&](const ExtensionConnection& each) { return same_connection(each.connection, connection); });
    if (entry != s.connections.end()) {
        cancel_hello_timer(*entry);
        s.connections.erase(entry);
        removed = true;
    }
    const bool cleared = same_connection(s.reporter, connection);
    if (cleared) {
        s.current_url.clear();
        s.reporter.reset();
    }
    debug_log::write("[websocket server] Extension connection " + reason + (removed ? "" : " (was not in the list)") +
                         (cleared ? ", current URL cleared" : "") + " (" + std::to_string(s.connections.size()) +
                         " connection(s) left)",
                     log_mask::url_capture);
}

void on_extension_fail(connection_handle connection) {
    try {
        std::error_code error;
        server_type::connection_ptr handle = state().endpoint.get_con_from_hdl(connection, error);
        const std::error_code failure = handle ? handle->get_ec() : error;
        // A connection our own stop cut short is no failure.
        const bool stopped = failure == asio::error::operation_aborted;
        debug_log::write("[websocket server] Failed websocket connection attempt: " + failure.message(),
                         stopped ? log_mask::url_capture : error_capture);
        forget_extension_connection(connection, "failed");
    } catch (...) {
        debug_log::write("[websocket server] Caught an exception while forgetting a failed connection", error_capture);
    }
}

void on_extension_close(connection_handle connection) {
    try {
        forget_extension_connection(connection, "closed");
    } catch (...) {
        debug_log::write("[websocket server] Caught an exception while forgetting a closed connection", error_capture);
    }
}

void handle_extension_hello(const connection_handle& connection, const json& message) {
    const std::string& key = message.at("account_key").get_ref<const std::string&>();
    const json& version = message.at("protocol_version");
    if (!version.is_number()) throw std::invalid_argument("protocol_version is not a number");

    // An empty key is what the settings hold before sign-in: it proves nothing.
    const std::string held = config::instance().get_account_key();
    const bool valid = !held.empty() && equal_in_constant_time(key, held) && number_equals(version, 1);
    const int received = clamped_int(version);

    server_state& s = state();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        for (ExtensionConnection& entry : s.connections) {
            if (!same_connection(entry.connection, connection)) continue;
            entry.valid = valid;
            entry.protocol_version = received;
            if (valid) cancel_hello_timer(entry);
        }
    }
    const json reply = {{"message_id", 1}, {"protocol_version", 1}, {"valid", valid}};
    send_to_extension(connection, reply.dump());
}

void handle_extension_url(const connection_handle& connection, const json& message) {
    auto url = message.find("url");
    if (url == message.end() || !url->is_string()) return;
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    auto entry = std::find_if(s.connections.begin(), s.connections.end(),
                              [&](const ExtensionConnection& each) { return same_connection(each.connection, connection); });
    if (entry == s.connections.end() || !entry->valid) return;
    s.current_url = url->get<std::string>();
    s.reporter = connection;
    s.report_time = current_time();
}

// A parse error quotes the text it stopped at, which may be a hello's key.
std::string without_secrets(const std::string& message, const std::string& frame) {
    if (frame.find("account_key") == std::string::npos) return message;
    std::string text = message;
    const std::size_t quote = text.find("; last read: ");
    if (quote != std::string::npos) {
        const std::size_t end = text.find("; expected", quote + 1);
        text.replace(quote, end == std::string::npos ? std::string::npos : end - quote, "; last read: " + redacted());
    }
    return redact_secret(text, config::instance().get_account_key());
}

void on_extension_message(connection_handle connection, server_type::message_ptr frame) {
    try {
        const std::string& text = frame->get_payload();
        debug_log::write("[websocket server] Incoming message: " + redact_json_members(text, {"account_key"}), error_capture);
        const json message = json::parse(text);
        if (!message.is_object()) return;
        auto id = message.find("message_id");
        if (id == message.end() || !id->is_number()) return;
        if (number_equals(*id, 0)) {
            handle_extension_hello(connection, message);
        } else if (number_equals(*id, 2)) {
            handle_extension_url(connection, message);
        }
    } catch (const std::exception& error) {
        debug_log::write("Caught std::exception while handling websocket message: " + quoted(without_secrets(error.what(), frame->get_payload())),
                         log_mask::error);
    } catch (...) {
        debug_log::write("Caught unknown exception while handling websocket message.", log_mask::error);
    }
}

#if defined(_WIN32)
// No other socket may bind the port while we listen, not even one that asks
// for address reuse.
std::error_code take_port_exclusively(std::shared_ptr<asio::ip::tcp::acceptor> acceptor) {
    BOOL on = TRUE;
    if (setsockopt(acceptor->native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) != 0)
        return std::error_code(WSAGetLastError(), asio::error::get_system_category());
    return std::error_code();
}
#endif

void install_handlers() {
    server_state& s = state();
    s.endpoint.init_asio();
    s.endpoint.get_alog().set_ostream(&impl::wllog_stream());
    s.endpoint.get_elog().set_ostream(&impl::wllog_stream());
    // Frame and message dumps would carry the account key of a hello.
    s.endpoint.clear_access_channels(websocketpp::log::alevel::frame_header | websocketpp::log::alevel::frame_payload |
                                     websocketpp::log::alevel::message_header | websocketpp::log::alevel::message_payload);
#if defined(_WIN32)
    // On Windows address reuse would let another program take the port.
    s.endpoint.set_reuse_addr(false);
    s.endpoint.set_tcp_pre_bind_handler(&take_port_exclusively);
#else
    s.endpoint.set_reuse_addr(true);
#endif
    s.endpoint.set_validate_handler(&on_extension_validate);
    s.endpoint.set_fail_handler(&on_extension_fail);
    s.endpoint.set_close_handler(&on_extension_close);
    s.endpoint.set_message_handler(&on_extension_message);
    s.handlers_installed = true;
}

void run_io_service() {
    // A handler that throws must not end the server; every handler catches
    // its own, so this only guards the library.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        try {
            state().endpoint.run();
            return;
        } catch (const std::exception& error) {
            debug_log::write("[websocket_server] I/O thread caught: " + quoted(error.what()), error_capture);
        } catch (...) {
            debug_log::write("[websocket_server] I/O thread caught an unknown exception", error_capture);
        }
    }
}

bool listen_on_port(std::uint16_t port) {
    server_state& s = state();
    try {
        std::error_code error;
        s.endpoint.listen(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port), error);
        if (error) {
            debug_log::write("[websocket_server] Failed to start listen on websocket server: " + error.message(), error_capture);
            return false;
        }
        s.endpoint.start_accept(error);
        if (error) {
            debug_log::write("[websocket_server] Failed to accept on websocket server: " + error.message(), error_capture);
            std::error_code ignored;
            s.endpoint.stop_listening(ignored);  // give the port back
            return false;
        }
        s.port = port;
        s.io_thread = std::thread(&run_io_service);
        return true;
    } catch (const websocketpp::exception& error) {
        debug_log::write(std::string("Exception starting websocket server: ") + error.what(), error_capture);
        return false;
    }
}

// On the I/O thread: the acceptor and the timers belong to it.
void close_everything() {
    server_state& s = state();
    if (s.endpoint.is_listening()) {
        std::error_code error;
        s.endpoint.stop_listening(error);
        if (error) debug_log::write("Failed to stop listening on websocket server: " + error.message(), error_capture);
    } else {
        debug_log::write("Failed to stop listening on websocket server: " +
                             websocketpp::error::make_error_code(websocketpp::error::invalid_state).message(),
                         error_capture);
    }
    std::vector<connection_handle> listed;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        for (ExtensionConnection& entry : s.connections) {
            cancel_hello_timer(entry);
            listed.push_back(entry.connection);
        }
    }
    for (const connection_handle& connection : listed)
        close_connection(connection, websocketpp::close::status::normal, terminating_reason);
}

}  // namespace

const std::vector<std::uint16_t>& extension_ports() {
    static const std::vector<std::uint16_t> ports = {
        16587, 19968, 16485, 2961,  62743, 22832, 3900,  7394,  58293, 23552, 20085, 18278, 26078, 61230, 18814, 35556,
        33153, 62463, 32969, 38999, 13813, 29096, 58838, 26223, 18535, 15351, 52270, 30994, 21143, 34095, 7271,  9014};
    return ports;
}

bool start_extension_server() {
    server_state& s = state();
    if (s.start_count > 0) {
        ++s.start_count;
        return true;
    }
    if (!s.handlers_installed) {
        try {
            install_handlers();
        } catch (...) {
            debug_log::write("Caught unknown exception while starting websocket server.", log_mask::user_3 | log_mask::error);
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.endpoint.set_max_message_size(s.limits.max_frame_bytes);
        s.endpoint.set_max_http_body_size(s.limits.max_frame_bytes);
    }
    s.endpoint.reset();
    for (std::uint16_t port : extension_ports()) {
        try {
            if (listen_on_port(port)) {
                debug_log::write("[websocket_server] Connected on port: " + std::to_string(port),
                                 log_mask::service | log_mask::url_capture);
                ++s.start_count;
                return true;
            }
        } catch (const std::exception& error) {
            debug_log::write("Caught std::exception while starting websocket server: " + quoted(error.what()), log_mask::error);
        } catch (...) {
            debug_log::write("Caught unknown exception while starting websocket server.", log_mask::error);
        }
    }
    debug_log::write("Caught std::exception while starting websocket server: " +
                         quoted("[websocket_server] Found no valid port to connect."),
                     log_mask::error);
    return false;
}

void stop_extension_server() {
    server_state& s = state();
    if (s.start_count == 0) return;
    if (--s.start_count > 0) return;
    asio::post(s.endpoint.get_io_service(), &close_everything);
    if (s.io_thread.joinable()) s.io_thread.join();
    s.io_thread = std::thread();
    // The I/O thread had ended on its own: nothing ran the closing, so run
    // it here, where no other thread touches the acceptor any more.
    if (s.endpoint.is_listening()) {
        s.endpoint.reset();
        run_io_service();
    }
    s.port = 0;
}

extension_url current_extension_url() {
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    extension_url result;
    result.url = s.current_url;
    result.fresh = !result.url.empty() && !s.reporter.expired() && current_time() - s.report_time <= fresh_limit;
    return result;
}

bool send_to_extension(const extension_connection& connection, const std::string& text) {
    std::error_code error;
    state().endpoint.send(connection, text, websocketpp::frame::opcode::text, error);
    if (error) {
        debug_log::write("[websocket_server] Failed to send to socket: " + error.message(), error_capture);
        return false;
    }
    return true;
}

bool broadcast_to_extensions(const std::string& text) {
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    bool all_sent = true;
    for (const ExtensionConnection& entry : s.connections) {
        if (entry.valid && !send_to_extension(entry.connection, text)) all_sent = false;
    }
    return all_sent;
}

std::uint16_t extension_server_port() { return state().port; }

std::size_t extension_connection_count() {
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.connections.size();
}

extension_server_limits current_extension_server_limits() {
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.limits;
}

void set_extension_server_limits(const extension_server_limits& limits) {
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.limits = limits;
}

}  // namespace wl
