#pragma once
// The extension server: a websocket server on the IPv4 loopback interface
// that the browser extensions connect to. An extension proves it belongs to
// the signed-in account with a hello, reports the address of the active tab,
// and receives a block command when that address is blocked.
//
// The server runs while at least one start is held (the daemon holds one,
// every websocket capture method holds one). It has one I/O thread of its
// own; every connection handler runs there. The websocket library stays
// inside extension_server.cpp.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace wl {

// One connection of an extension. The holder does not keep it alive: once
// the connection is gone the handle is expired.
using extension_connection = std::weak_ptr<void>;

// The address that the extensions reported last.
struct extension_url {
    std::string url;
    // Not empty, reported over a connection with a valid hello that is
    // still open, and no more than 180 seconds ago.
    bool fresh = false;
};

// The 32 ports tried in order; the server listens on the first free one.
const std::vector<std::uint16_t>& extension_ports();

// Takes one start; true when the server runs afterwards. A start that finds
// no free port leaves the server stopped, and the next start tries again.
bool start_extension_server();
// Gives one start back; the last one closes every connection and ends the
// I/O thread. Does nothing while no start is held.
void stop_extension_server();

extension_url current_extension_url();

// Sends a text frame to every connection whose hello was valid; true when
// every send succeeded.
bool broadcast_to_extensions(const std::string& text);
bool send_to_extension(const extension_connection& connection, const std::string& text);

// The port listened on; 0 while stopped.
std::uint16_t extension_server_port();
// The number of listed connections (connected, hello or not).
std::size_t extension_connection_count();

// What keeps one local client from starving the others or the program.
struct extension_server_limits {
    // A larger frame is refused and its connection closed (code 1009).
    std::size_t max_frame_bytes = 64 * 1024;
    // When this many connections are listed, a new one replaces the oldest
    // that has no valid hello; when every listed one is valid, the new one
    // is refused with status 503.
    std::size_t max_connections = 64;
    // A connection that has had no valid hello for this long (by the
    // program's clock) is closed (code 1008). Long enough for an extension
    // that connected before sign-in to prove itself with a later hello.
    std::chrono::milliseconds hello_limit{std::chrono::minutes(10)};
    // How often the server looks for such connections while any is listed;
    // every new connection makes it look too.
    std::chrono::milliseconds hello_check_interval{std::chrono::seconds(30)};
    // How long a stop waits for the closing handshakes before it ends every
    // connection still there, whatever its peer does.
    std::chrono::milliseconds stop_limit{std::chrono::seconds(2)};
};
extension_server_limits current_extension_server_limits();
// Applies to connections made afterwards (the frame size to the next start).
void set_extension_server_limits(const extension_server_limits& limits);

namespace impl {

// Carries the websocket library's own log lines into the debug log: each
// line, its line feed included, becomes "[websocketpp log]: " + line at the
// url-capture mask. A line keeps at most 4096 characters; the rest up to its
// line feed is dropped.
class wllog_buffer : public std::streambuf {
public:
    static constexpr std::size_t line_limit = 4096;

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    void put(char character);

    std::mutex mutex_;
    std::string line_;
};

// The stream both library loggers write into.
std::ostream& wllog_stream();

}  // namespace impl

}  // namespace wl
