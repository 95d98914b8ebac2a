#include "WLCore/csv.h"

namespace wl {

std::string csv_escape(const std::string& field) {
    if (field.find_first_of("\",\r\n") == std::string::npos) return field;
    std::string out;
    out.reserve(field.size() + 8);
    out += '"';
    for (char c : field) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

std::string csv_unescape(const std::string& field) {
    std::string out = field;
    if (out.size() > 1 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
    if (out.size() > 1) {
        std::string::size_type at = 0;
        while ((at = out.find("\"\"", at)) != std::string::npos) {
            out.erase(at, 1);
            ++at;  // on past the quote that stays: four quotes become two
        }
    }
    return out;
}

}  // namespace wl
