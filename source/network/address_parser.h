#pragma once
// An address read by libcurl's own URL parser: the reader that decides
// where a transfer goes, so checks made on its parts hold for the transfer.

#include <string>

namespace wl {
namespace network {

class parsed_address {
public:
    enum class part { scheme, user, password, options, host, port, path, query, fragment };

    explicit parsed_address(const std::string& text);
    ~parsed_address();
    parsed_address(const parsed_address&) = delete;
    parsed_address& operator=(const parsed_address&) = delete;

    // Whether the text reads as an absolute address.
    bool read() const { return read_; }
    // Whether the address has that part at all (an empty user name counts).
    bool has(part which) const;
    // The part as libcurl holds it (not decoded); empty when it has none.
    // The port of an address without one is empty, or with
    // `default_port` its scheme's usual port.
    std::string text(part which, bool default_port = false) const;

private:
    bool fetch(part which, bool default_port, std::string* text) const;

    void* url_;
    bool read_ = false;
};

}  // namespace network
}  // namespace wl
