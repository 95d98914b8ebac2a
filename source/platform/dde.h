#pragma once
// A DDE client: ask a program's DDE service for one item of a topic as
// text. On Windows this is DDEML; Linux has no DDE, so its client finds no
// server. Tests install servers of their own (tests/support/fakes/fake_dde.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

// One conversation with a server; deleting it disconnects.
class dde_conversation {
public:
    virtual ~dde_conversation() = default;
    // The item's text in UTF-8: Unicode text when the server gives it, else
    // plain text in the system's ANSI code page, converted; at most limit
    // characters of it (UTF-16 units, or bytes of plain text), up to its
    // first NUL. False when no data came within the time-out.
    virtual bool request(const std::string& item, std::chrono::milliseconds timeout, std::size_t limit,
                         std::string& data) = 0;
};

// One client instance; deleting it ends the instance. Its conversations must
// be deleted first.
class dde_client {
public:
    virtual ~dde_client() = default;
    // None when no server answers for the service and topic.
    virtual std::unique_ptr<dde_conversation> connect(const std::string& service, const std::string& topic) = 0;
};

class dde_service {
public:
    virtual ~dde_service() = default;
    // A client-only instance whose callback answers nothing; none, with the
    // system's error code, when it cannot start.
    virtual std::unique_ptr<dde_client> start_client(std::uint32_t& error) = 0;
};

// The service the readers use: the system's unless a test installed another.
inline dde_service& current_dde() { return service_slot<dde_service>::current(); }

}  // namespace platform
}  // namespace wl
