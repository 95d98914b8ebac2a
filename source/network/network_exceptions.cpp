#include "network/network_exceptions.h"

#include "WLCore/debug_log.h"
#include "WLCore/strings.h"

namespace WLCore {
namespace Network {

namespace {

void log_creation(const char* class_name, const std::string& message) {
    wl::debug_log::write(std::string("WLCore::Network::") + class_name + "(\"" + message + "\" )", wl::log_mask::network | wl::log_mask::error);
}

}  // namespace

Exception::Exception(const std::string& text) : message(text) { log_creation("Exception", message); }

Exception::Exception(const char* class_name, const std::string& text) : message(text) {
    log_creation(class_name, message);
}

CurlError::CurlError(const std::string& text) : Exception("CurlError", text) {}

ParseError::ParseError() : ParseError(wl::get_string("status_error_invalid_response")) {}

ParseError::ParseError(const std::string& text) : Exception("ParseError", text) {}

UnexpectedHTTPCode::UnexpectedHTTPCode(std::int32_t status, const std::string& text)
    : Exception("UnexpectedHTTPCode", text), status_code(status) {}

InvalidKey::InvalidKey(const std::string& text) : Exception("InvalidKey", text) {}

TwoFactorRequired::TwoFactorRequired(const std::string& text) : Exception("TwoFactorRequired", text) {}

}  // namespace Network
}  // namespace WLCore
