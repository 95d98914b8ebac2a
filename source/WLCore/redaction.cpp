#include "WLCore/redaction.h"

#include <algorithm>

namespace wl {
namespace {

bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::size_t skip_blanks(const std::string& text, std::size_t at) {
    while (at < text.size() && is_json_blank(text[at])) ++at;
    return at;
}

// The position just after the string whose opening quote is at `at`.
std::size_t end_of_string(const std::string& text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

// The position just after the JSON value that begins at `at` (a string, a
// balanced object or array, or a bare word such as a number).
std::size_t end_of_value(const std::string& text, std::size_t at) {
    if (at >= text.size()) return at;
    if (text[at] == '"') return end_of_string(text, at);
    if (text[at] == '{' || text[at] == '[') {
        int depth = 0;
        for (std::size_t i = at; i < text.size(); ++i) {
            if (text[i] == '"') {
                i = end_of_string(text, i) - 1;
            } else if (text[i] == '{' || text[i] == '[') {
                ++depth;
            } else if (text[i] == '}' || text[i] == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return text.size();
    }
    std::size_t i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !is_json_blank(text[i])) ++i;
    return i;
}

}  // namespace

const std::string& redacted() {
    static const std::string marker = "[redacted]";
    return marker;
}

std::string redact_secret(const std::string& text, const std::string& secret) {
    if (secret.empty()) return text;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, from)) {
        out.append(text, from, at - from);
        out += redacted();
        from = at + secret.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string redact_query_value(const std::string& text, const std::string& name) {
    if (name.empty()) return text;
    const std::string pair_start = name + "=";
    std::string out;
    std::size_t from = 0;
    std::size_t at = text.find(pair_start);
    while (at != std::string::npos) {
        const bool starts_pair = at == 0 || text[at - 1] == '?' || text[at - 1] == '&';
        if (!starts_pair) {
            at = text.find(pair_start, at + 1);
            continue;
        }
        const std::size_t value = at + pair_start.size();
        std::size_t end = text.find_first_of("&#", value);
        if (end == std::string::npos) end = text.size();
        out.append(text, from, value - from);
        out += redacted();
        from = end;
        at = text.find(pair_start, end);
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string redact_json_members(const std::string& text, const std::vector<std::string>& keys) {
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        const std::size_t after = end_of_string(text, i);
        const std::string word = text.substr(i + 1, after > i + 1 ? after - i - 2 : 0);
        const std::size_t colon = skip_blanks(text, after);
        bool secret = false;
        if (colon < text.size() && text[colon] == ':') {
            for (const std::string& key : keys) {
                if (word == key) secret = true;
            }
        }
        if (!secret) {
            i = after;
            continue;
        }
        const std::size_t value = skip_blanks(text, colon + 1);
        const std::size_t value_end = end_of_value(text, value);
        out.append(text, copied, value - copied);
        out += "\"" + redacted() + "\"";
        copied = value_end;
        i = value_end;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

std::string address_for_log(const std::string& address) {
    std::size_t cut = address.find_first_of("?#");
    // An address escaped into another one's path (a block page names the
    // page it blocks) loses its query and fragment the same way.
    for (const char* escaped : {"%3F", "%3f", "%23"}) cut = std::min(cut, address.find(escaped));
    std::string shown = cut == std::string::npos ? address : address.substr(0, cut);
    // "scheme://user:password@host": the user-info goes too.
    const std::size_t scheme_end = shown.find("://");
    if (scheme_end != std::string::npos) {
        const std::size_t authority = scheme_end + 3;
        const std::size_t authority_end = std::min(shown.find('/', authority), shown.size());
        const std::size_t at = shown.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
        if (at != std::string::npos && at >= authority) shown.erase(authority, at + 1 - authority);
    }
    return shown;
}

}  // namespace wl
