#include "tracking/extension_server.h"

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/wl_time.h"
#include "platform/clock.h"

#include <nlohmann/json.hpp>
#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <stdexcept>
#include <system_error>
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
using steady_time = platform::clock_service::steady_time;
using nlohmann::json;

constexpr std::uint32_t error_capture = log_mask::error | log_mask::url_capture;  // 0x202
constexpr duration fresh_limit = 180 * ticks_per_second;
const char* const terminating_reason = "WLApp Terminating Connection";
// Beyond this depth a logged message shows a placeholder: the log line
// needs no more, and a deeper value would cost a deep recursion to write.
constexpr int logged_depth = 32;
// A connection still in its opening handshake gets its close this many
// times this long later before it is ended outright.
constexpr int close_tries = 20;
constexpr std::chrono::milliseconds close_retry{5};
// How long a stop waits, once it has ended every connection, for the I/O
// thread to run out of work before it stops the thread's loop outright.
constexpr std::chrono::seconds last_wait{1};

struct ExtensionConnection {
    connection_handle connection;
    int protocol_version = 0;
    bool valid = false;
    // Since when the connection has had no valid hello (its connection, or
    // the refused hello that ended its validity), by the program's clock.
    steady_time unproven_since;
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

    // Every connection accepted, listed or not (one still in its opening
    // handshake, one replaced), so that a stop can end them all. The I/O
    // thread's alone.
    std::vector<connection_handle> accepted;
    // Looks for connections without a valid hello while any is listed; the
    // I/O thread's alone.
    std::unique_ptr<asio::steady_timer> hello_check;
    bool hello_check_armed = false;

    // Set when the I/O thread's loop has returned.
    std::mutex io_mutex;
    std::condition_variable io_changed;
    bool io_ended = true;

    ~server_state() {
        // A program that ends while a start is held (no stop came) ends the
        // thread here: a running std::thread at exit would end the process
        // in std::terminate. Nothing is logged: the log may be gone.
        if (!io_thread.joinable()) return;
        endpoint.clear_access_channels(websocketpp::log::alevel::all);
        endpoint.clear_error_channels(websocketpp::log::elevel::all);
        endpoint.stop();
        io_thread.join();
    }
};

server_state& state() {
    static server_state instance;
    return instance;
}

bool same_connection(const connection_handle& a, const connection_handle& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

steady_time program_now() { return platform::current_clock().steady_now(); }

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

// A message as the log shows it, built from the parsed message, so that an
// escape in a member's name ("account\u005fkey") hides nothing: the value of
// every "account_key" member at any depth is the marker, and every address
// (a text holding "://") is cut before its query and fragment.
json loggable_message(const json& value, int depth = 0) {
    if (depth >= logged_depth) return "[nested too deep]";
    if (value.is_object()) {
        json shown = json::object();
        for (const auto& member : value.items())
            shown[member.key()] = member.key() == "account_key" ? json(redacted()) : loggable_message(member.value(), depth + 1);
        return shown;
    }
    if (value.is_array()) {
        json shown = json::array();
        for (const json& element : value) shown.push_back(loggable_message(element, depth + 1));
        return shown;
    }
    if (value.is_string() && value.get_ref<const std::string&>().find("://") != std::string::npos)
        return address_for_log(value.get_ref<const std::string&>());
    return value;
}

// A parse error quotes the text it stopped at, which may be a key or an
// address: that part never reaches the log.
std::string loggable_error(const std::string& message) {
    std::string text = message;
    const std::size_t quote = text.find("; last read: ");
    if (quote != std::string::npos) {
        const std::size_t end = text.find("; expected", quote + 1);
        text.replace(quote, end == std::string::npos ? std::string::npos : end - quote, "; last read: " + redacted());
    }
    return redact_secret(text, config::instance().get_account_key());
}

// On the I/O thread: ends a connection at once, whatever state it is in (a
// close needs an open connection; one still in its opening handshake can
// only be ended this way).
void terminate_connection(const connection_handle& connection) {
    std::error_code error;
    server_type::connection_ptr handle = state().endpoint.get_con_from_hdl(connection, error);
    if (handle) handle->terminate(std::make_error_code(std::errc::operation_canceled));
}

// On the I/O thread: a closing handshake with the code and reason. A
// connection whose opening handshake is still on its way (its reply written
// but not yet done with) gets the close a moment later; one that stays in
// its opening handshake, or whose close fails, is ended at once, so that no
// connection the server gave up stays alive.
void end_connection(const connection_handle& connection, websocketpp::close::status::value code, const std::string& reason,
                    int tries_left = close_tries) {
    std::error_code error;
    server_type::connection_ptr handle = state().endpoint.get_con_from_hdl(connection, error);
    if (handle && handle->get_state() == websocketpp::session::state::connecting) {
        if (tries_left > 0) {
            auto timer = std::make_shared<asio::steady_timer>(state().endpoint.get_io_service(), close_retry);
            timer->async_wait([timer, connection, code, reason, tries_left](const std::error_code&) {
                end_connection(connection, code, reason, tries_left - 1);
            });
            return;
        }
        terminate_connection(connection);
        return;
    }
    state().endpoint.close(connection, code, reason, error);
    if (!error) return;
    debug_log::write("Failed to stop listening on websocket server: " + error.message(), error_capture);
    if (handle && handle->get_state() == websocketpp::session::state::open) terminate_connection(connection);
}

// Ends it after the handler that runs now: the connection's own handlers
// take the mutex, which the caller may hold.
void end_connection_later(const connection_handle& connection, websocketpp::close::status::value code, std::string reason) {
    asio::post(state().endpoint.get_io_service(), [connection, code, reason] { end_connection(connection, code, reason); });
}

void arm_hello_check();

// Under the mutex: takes out of the list every connection that has had no
// valid hello for the hello limit, and gives them back to be closed.
std::vector<connection_handle> take_late_hellos(server_state& s) {
    std::vector<connection_handle> late;
    const steady_time now = program_now();
    for (auto entry = s.connections.begin(); entry != s.connections.end();) {
        if (!entry->valid && now - entry->unproven_since >= s.limits.hello_limit) {
            late.push_back(entry->connection);
            entry = s.connections.erase(entry);
        } else {
            ++entry;
        }
    }
    return late;
}

void close_late_hellos(const std::vector<connection_handle>& late) {
    for (const connection_handle& connection : late) {
        debug_log::write("[websocket server] Extension connection without a valid hello in time, closing it", log_mask::url_capture);
        end_connection_later(connection, websocketpp::close::status::policy_violation, "No valid hello");
    }
}

// On the I/O thread.
void on_hello_check(const std::error_code& error) {
    server_state& s = state();
    s.hello_check_armed = false;
    if (error) return;  // cancelled by a stop
    std::vector<connection_handle> late;
    bool unproven_left = false;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        late = take_late_hellos(s);
        unproven_left = std::any_of(s.connections.begin(), s.connections.end(),
                                    [](const ExtensionConnection& each) { return !each.valid; });
    }
    close_late_hellos(late);
    if (unproven_left) arm_hello_check();
}

// On the I/O thread: the next look, unless one is due already.
void arm_hello_check() {
    server_state& s = state();
    if (s.hello_check_armed) return;
    std::chrono::milliseconds interval;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        interval = s.limits.hello_check_interval;
    }
    if (!s.hello_check) s.hello_check = std::make_unique<asio::steady_timer>(s.endpoint.get_io_service());
    s.hello_check->expires_after(interval);
    s.hello_check->async_wait(&on_hello_check);
    s.hello_check_armed = true;
}

// Only the versions of RFC 6455 (13, and 8 of its last draft) have the
// frame limit and the UTF-8 check; the older drafts have neither.
bool speaks_rfc6455(const server_type::connection_ptr& handle) {
    const std::string version = handle->get_request_header("Sec-WebSocket-Version");
    return version == "13" || version == "8";
}

bool accept_extension(const connection_handle& connection) {
    server_state& s = state();
    server_type::connection_ptr handle = s.endpoint.get_con_from_hdl(connection);
    const std::string& target = handle->get_resource();
    const std::size_t question = target.find('?');
    const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
    if (query.find("wlext") == std::string::npos) return false;  // the library answers 400
    if (!speaks_rfc6455(handle)) {
        debug_log::write("[websocket server] Extension connection refused: no Sec-WebSocket-Version 13", error_capture);
        return false;  // 400 as well
    }

    connection_handle replaced;
    std::vector<connection_handle> late;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        // A newcomer is the moment to let go of connections that never
        // proved themselves in all that time.
        late = take_late_hellos(s);
        if (s.connections.size() >= s.limits.max_connections) {
            auto unproven = std::find_if(s.connections.begin(), s.connections.end(),
                                         [](const ExtensionConnection& each) { return !each.valid; });
            if (unproven == s.connections.end()) {
                debug_log::write("[websocket server] Extension connection refused: " + std::to_string(s.connections.size()) +
                                     " connection(s) with a valid hello already",
                                 error_capture);
                handle->set_status(websocketpp::http::status_code::service_unavailable);
                close_late_hellos(late);
                return false;
            }
            replaced = unproven->connection;
            s.connections.erase(unproven);
        }
        ExtensionConnection entry;
        entry.connection = connection;
        entry.unproven_since = program_now();
        s.connections.push_back(std::move(entry));
        debug_log::write("[websocket server] Extension connecting (" + std::to_string(s.connections.size()) + " connection(s))",
                         log_mask::url_capture);
    }
    close_late_hellos(late);
    if (!replaced.expired()) {
        debug_log::write("[websocket server] Too many connections: closing the oldest one without a valid hello", error_capture);
        end_connection_later(replaced, websocketpp::close::status::try_again_later, "Too many connections");
    }
    arm_hello_check();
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

// Every connection, as soon as its socket is accepted.
void on_extension_accepted(connection_handle connection) {
    auto& accepted = state().accepted;
    accepted.erase(std::remove_if(accepted.begin(), accepted.end(), [](const connection_handle& each) { return each.expired(); }),
                   accepted.end());
    accepted.push_back(connection);
}

void forget_extension_connection(const connection_handle& connection, const std::string& reason) {
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.mutex);
    bool removed = false;
    auto entry = std::find_if(s.connections.begin(), s.connections.end(),
                              [&](const ExtensionConnection& each) { return same_connection(each.connection, connection); });
    if (entry != s.connections.end()) {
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
    bool valid = !held.empty() && equal_in_constant_time(key, held) && number_equals(version, 1);
    const int received = clamped_int(version);

    server_state& s = state();
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        bool listed = false;
        for (ExtensionConnection& entry : s.connections) {
            if (!same_connection(entry.connection, connection)) continue;
            listed = true;
            if (entry.valid && !valid) entry.unproven_since = program_now();
            entry.valid = valid;
            entry.protocol_version = received;
        }
        // A connection the server let go of (replaced, on its way out) can
        // hold no validity: it would get no block command and its reports
        // would not count.
        if (!listed) valid = false;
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

void on_extension_message(connection_handle connection, server_type::message_ptr frame) {
    const std::string incoming = "[websocket server] Incoming message: ";
    try {
        const std::string& text = frame->get_payload();
        json message;
        try {
            message = json::parse(text);
        } catch (const json::exception&) {
            // The raw frame never reaches the log: what it would hide cannot
            // be found in a text that does not parse.
            debug_log::write(incoming + "(not JSON, " + std::to_string(text.size()) + " bytes)", error_capture);
            throw;
        }
        debug_log::write(incoming + loggable_message(message).dump(), error_capture);
        if (!message.is_object()) return;
        auto id = message.find("message_id");
        if (id == message.end() || !id->is_number()) return;
        if (number_equals(*id, 0)) {
            handle_extension_hello(connection, message);
        } else if (number_equals(*id, 2)) {
            handle_extension_url(connection, message);
        }
    } catch (const std::exception& error) {
        debug_log::write("Caught std::exception while handling websocket message: " + quoted(loggable_error(error.what())),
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
    s.endpoint.set_tcp_pre_init_handler(&on_extension_accepted);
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
            break;
        } catch (const std::exception& error) {
            debug_log::write("[websocket_server] I/O thread caught: " + quoted(error.what()), error_capture);
        } catch (...) {
            debug_log::write("[websocket_server] I/O thread caught an unknown exception", error_capture);
        }
    }
    server_state& s = state();
    std::lock_guard<std::mutex> guard(s.io_mutex);
    s.io_ended = true;
    s.io_changed.notify_all();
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
        {
            std::lock_guard<std::mutex> guard(s.io_mutex);
            s.io_ended = false;
        }
        s.io_thread = std::thread(&run_io_service);
        return true;
    } catch (const websocketpp::exception& error) {
        debug_log::write(std::string("Exception starting websocket server: ") + error.what(), error_capture);
        return false;
    }
}

// On the I/O thread: the acceptor and the timers belong to it. Listed
// connections get the closing handshake; every other one (still in its
// opening handshake, or let go of) is ended at once.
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
    if (s.hello_check) s.hello_check->cancel();
    std::vector<connection_handle> listed;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        for (const ExtensionConnection& entry : s.connections) listed.push_back(entry.connection);
    }
    for (const connection_handle& connection : listed)
        end_connection(connection, websocketpp::close::status::normal, terminating_reason);
    for (const connection_handle& connection : s.accepted) {
        const bool is_listed = std::any_of(listed.begin(), listed.end(),
                                           [&](const connection_handle& each) { return same_connection(each, connection); });
        if (!is_listed && !connection.expired()) terminate_connection(connection);
    }
}

// On the I/O thread, when the peers did not finish their closing
// handshakes in time.
void terminate_everything() {
    for (const connection_handle& connection : state().accepted)
        if (!connection.expired()) terminate_connection(connection);
}

bool io_thread_ends_within(std::chrono::milliseconds limit) {
    server_state& s = state();
    std::unique_lock<std::mutex> guard(s.io_mutex);
    return s.io_changed.wait_for(guard, limit, [&s] { return s.io_ended; });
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
    s.hello_check_armed = false;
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
    const std::chrono::milliseconds stop_limit = current_extension_server_limits().stop_limit;
    asio::post(s.endpoint.get_io_service(), &close_everything);
    // Peers that do not answer the close, or never finished their opening
    // handshake, must not hold the program: after the limit every
    // connection left is ended, and then the loop itself.
    if (s.io_thread.joinable() && !io_thread_ends_within(stop_limit)) {
        debug_log::write("[websocket_server] Connections still open after " + std::to_string(stop_limit.count()) +
                             " ms: ending them",
                         error_capture);
        asio::post(s.endpoint.get_io_service(), &terminate_everything);
        if (!io_thread_ends_within(last_wait)) s.endpoint.stop();
    }
    if (s.io_thread.joinable()) s.io_thread.join();
    s.io_thread = std::thread();
    // The I/O thread had ended on its own: nothing ran the closing, so run
    // it here, where no other thread touches the acceptor any more.
    if (s.endpoint.is_listening()) {
        s.endpoint.reset();
        run_io_service();
    }
    {
        // After a loop stopped outright no close handler ran for what was
        // left: nothing of it may look connected.
        std::lock_guard<std::mutex> guard(s.mutex);
        s.connections.clear();
        s.current_url.clear();
        s.reporter.reset();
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
