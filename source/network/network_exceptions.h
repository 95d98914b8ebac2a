#pragma once
// The failures of a web call. Every one carries a text for the status line
// in `message`; what() keeps the standard description and is not that text.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace WLCore {
namespace Network {

class Exception : public std::exception {
public:
    explicit Exception(const std::string& message);

    std::string message;

protected:
    // Derived classes name themselves in the one log line of a creation.
    Exception(const char* class_name, const std::string& message);
};

// libcurl reported a failed transfer; the message is curl_status_text.
class CurlError : public Exception {
public:
    explicit CurlError(const std::string& message);
};

// The reply is not JSON of the shape the call reads.
class ParseError : public Exception {
public:
    // With the text of "status_error_invalid_response".
    ParseError();
    explicit ParseError(const std::string& message);
};

// The reply's HTTP status is not the one the call expects.
class UnexpectedHTTPCode : public Exception {
public:
    UnexpectedHTTPCode(std::int32_t status_code, const std::string& message);

    std::int32_t status_code;
};

// The service refused a key (error code 4).
class InvalidKey : public Exception {
public:
    explicit InvalidKey(const std::string& message);
};

// The service wants a two-factor code (error code 5).
class TwoFactorRequired : public Exception {
public:
    explicit TwoFactorRequired(const std::string& message);
};

}  // namespace Network
}  // namespace WLCore
