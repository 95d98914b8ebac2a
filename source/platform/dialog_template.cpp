#include "platform/dialog_template.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

namespace wl {
namespace resources {
extern const unsigned char dialogs_rc[];
extern const std::size_t dialogs_rc_size;
extern const unsigned char resource_ids_h[];
extern const std::size_t resource_ids_h_size;
}  // namespace resources

namespace platform {

const control_template* dialog_template::control(std::int32_t control_id) const {
    for (const auto& each : controls)
        if (each.id == control_id) return &each;
    return nullptr;
}

namespace {

// The style names a dialog script may use, with the system's values.
const define_table& style_names() {
    static const define_table names = {
        {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000},
        {"DS_FIXEDSYS", 0x0008}, {"DS_SETFONT", 0x0040}, {"DS_MODALFRAME", 0x0080}, {"DS_CENTER", 0x0800},
        {"SS_LEFT", 0x0000}, {"SS_CENTER", 0x0001}, {"SS_RIGHT", 0x0002}, {"SS_ICON", 0x0003},
        {"SS_NOPREFIX", 0x0080}, {"SS_NOTIFY", 0x0100}, {"SS_CENTERIMAGE", 0x0200}, {"SS_REALSIZEIMAGE", 0x0800},
        {"ES_LEFT", 0x0000}, {"ES_MULTILINE", 0x0004}, {"ES_AUTOVSCROLL", 0x0040}, {"ES_AUTOHSCROLL", 0x0080},
        {"ES_READONLY", 0x0800},
        {"BS_PUSHBUTTON", 0x0000}, {"BS_DEFPUSHBUTTON", 0x0001}, {"BS_AUTOCHECKBOX", 0x0003},
        {"BS_GROUPBOX", 0x0007}, {"BS_AUTORADIOBUTTON", 0x0009},
        {"PBS_MARQUEE", 0x0008},
        {"WS_EX_TOPMOST", 0x00000008}, {"WS_EX_TOOLWINDOW", 0x00000080}, {"WS_EX_APPWINDOW", 0x00040000},
    };
    return names;
}

enum class token_kind { name, number, text, comma, bar, end };

struct token {
    token_kind kind = token_kind::end;
    std::string text;
    std::int64_t number = 0;
    int line = 0;
};

class tokenizer {
public:
    explicit tokenizer(const std::string& source) : source_(source) { advance(); }

    const token& peek() const { return current_; }
    token next() {
        token taken = current_;
        advance();
        return taken;
    }
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("dialog script, line " + std::to_string(current_.line) + ": " + what);
    }

private:
    void skip_blanks_and_comments() {
        for (;;) {
            while (at_ < source_.size() && (source_[at_] == ' ' || source_[at_] == '\t' || source_[at_] == '\r' ||
                                            source_[at_] == '\n')) {
                if (source_[at_] == '\n') ++line_;
                ++at_;
            }
            if (source_.compare(at_, 2, "//") == 0 || (at_ < source_.size() && source_[at_] == '#' && at_line_start())) {
                while (at_ < source_.size() && source_[at_] != '\n') ++at_;
                continue;
            }
            if (source_.compare(at_, 2, "/*") == 0) {
                const std::size_t close = source_.find("*/", at_ + 2);
                const std::size_t end = close == std::string::npos ? source_.size() : close + 2;
                for (std::size_t each = at_; each < end; ++each)
                    if (source_[each] == '\n') ++line_;
                at_ = end;
                continue;
            }
            return;
        }
    }

    bool at_line_start() const {
        std::size_t back = at_;
        while (back > 0 && (source_[back - 1] == ' ' || source_[back - 1] == '\t')) --back;
        return back == 0 || source_[back - 1] == '\n';
    }

    void advance() {
        skip_blanks_and_comments();
        current_ = token();
        current_.line = line_;
        if (at_ >= source_.size()) return;
        const char first = source_[at_];
        if (first == ',') {
            current_.kind = token_kind::comma;
            ++at_;
        } else if (first == '|') {
            current_.kind = token_kind::bar;
            ++at_;
        } else if (first == '"') {
            current_.kind = token_kind::text;
            ++at_;
            for (;;) {
                if (at_ >= source_.size() || source_[at_] == '\n') fail("text without its closing quote");
                if (source_[at_] == '"') {
                    // "" stands for one quote inside a text.
                    if (at_ + 1 < source_.size() && source_[at_ + 1] == '"') {
                        current_.text += '"';
                        at_ += 2;
                        continue;
                    }
                    ++at_;
                    break;
                }
                current_.text += source_[at_++];
            }
        } else if (first == '-' || (first >= '0' && first <= '9')) {
            current_.kind = token_kind::number;
            const bool negative = first == '-';
            if (negative) ++at_;
            std::size_t used = 0;
            try {
                current_.number = std::stoll(source_.substr(at_, 24), &used, 0);
            } catch (const std::exception&) {
                fail("a number was expected");
            }
            at_ += used;
            if (negative) current_.number = -current_.number;
        } else if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_') {
            current_.kind = token_kind::name;
            while (at_ < source_.size()) {
                const char each = source_[at_];
                if (!((each >= 'A' && each <= 'Z') || (each >= 'a' && each <= 'z') || (each >= '0' && each <= '9') ||
                      each == '_'))
                    break;
                current_.text += each;
                ++at_;
            }
        } else {
            fail(std::string("unexpected character '") + first + "'");
        }
    }

    const std::string& source_;
    std::size_t at_ = 0;
    int line_ = 1;
    token current_;
};

class reader {
public:
    reader(const std::string& script, const define_table& defines) : tokens_(script), defines_(defines) {}

    std::vector<dialog_template> dialogs() {
        std::vector<dialog_template> found;
        while (tokens_.peek().kind != token_kind::end) found.push_back(dialog());
        return found;
    }

private:
    dialog_template dialog() {
        dialog_template result;
        const token name = tokens_.peek();
        result.id = static_cast<std::int32_t>(value());
        if (name.kind == token_kind::name) result.name = name.text;
        expect_word("DIALOGEX");
        result.x = integer();
        comma();
        result.y = integer();
        comma();
        result.width = integer();
        comma();
        result.height = integer();
        for (;;) {
            const std::string word = word_token();
            if (word == "BEGIN") break;
            if (word == "STYLE") {
                result.style = static_cast<std::uint32_t>(style_expression(0));
            } else if (word == "EXSTYLE") {
                result.extended_style = static_cast<std::uint32_t>(style_expression(0));
            } else if (word == "CAPTION") {
                result.caption = text();
            } else if (word == "FONT") {
                result.font_points = integer();
                comma();
                result.font_face = text();
                // weight, italic, character set
                while (tokens_.peek().kind == token_kind::comma) {
                    comma();
                    value();
                }
            } else {
                tokens_.fail("unknown dialog statement " + word);
            }
        }
        for (;;) {
            const std::string word = word_token();
            if (word == "END") break;
            result.controls.push_back(control(word));
        }
        return result;
    }

    control_template control(const std::string& statement) {
        control_template result;
        std::uint32_t defaults = window_style::child | window_style::visible;
        if (statement == "CONTROL") {
            result.text = text();
            comma();
            result.id = static_cast<std::int32_t>(value());
            comma();
            result.class_name = text();
            comma();
            result.style = static_cast<std::uint32_t>(style_expression(defaults));
            comma();
            position(result);
            if (tokens_.peek().kind == token_kind::comma) {
                comma();
                result.extended_style = static_cast<std::uint32_t>(style_expression(0));
            }
            result.kind = kind_of_control(result);
            return result;
        }
        bool has_text = true;
        if (statement == "LTEXT" || statement == "RTEXT" || statement == "CTEXT") {
            result.class_name = "Static";
            result.kind = control_kind::static_text;
            defaults |= window_style::group | (statement == "RTEXT" ? 0x2u : statement == "CTEXT" ? 0x1u : 0x0u);
        } else if (statement == "PUSHBUTTON" || statement == "DEFPUSHBUTTON") {
            result.class_name = "Button";
            result.kind = statement == "PUSHBUTTON" ? control_kind::push_button : control_kind::default_push_button;
            defaults |= window_style::tab_stop | (statement == "PUSHBUTTON" ? 0x0u : 0x1u);
        } else if (statement == "GROUPBOX") {
            result.class_name = "Button";
            result.kind = control_kind::group_box;
            defaults |= 0x7u;
        } else if (statement == "AUTOCHECKBOX") {
            result.class_name = "Button";
            result.kind = control_kind::check_box;
            defaults |= window_style::tab_stop | 0x3u;
        } else if (statement == "AUTORADIOBUTTON") {
            result.class_name = "Button";
            result.kind = control_kind::radio_button;
            defaults |= 0x9u;
        } else if (statement == "EDITTEXT") {
            result.class_name = "Edit";
            result.kind = control_kind::edit;
            defaults |= window_style::tab_stop | 0x00800000u;  // WS_BORDER
            has_text = false;
        } else {
            tokens_.fail("unknown control statement " + statement);
        }
        if (has_text) {
            result.text = text();
            comma();
        }
        result.id = static_cast<std::int32_t>(value());
        comma();
        position(result);
        result.style = defaults;
        if (tokens_.peek().kind == token_kind::comma) {
            comma();
            result.style = static_cast<std::uint32_t>(style_expression(defaults));
        }
        if (tokens_.peek().kind == token_kind::comma) {
            comma();
            result.extended_style = static_cast<std::uint32_t>(style_expression(0));
        }
        return result;
    }

    static control_kind kind_of_control(const control_template& control) {
        const std::uint32_t low = control.style & 0xF;
        if (control.class_name == "Static") return low == 0x3 ? control_kind::static_icon : control_kind::static_text;
        if (control.class_name == "Edit") return control_kind::edit;
        if (control.class_name == "msctls_progress32") return control_kind::progress_bar;
        if (control.class_name == "Button") {
            switch (low) {
                case 0x0: return control_kind::push_button;
                case 0x1: return control_kind::default_push_button;
                case 0x3: return control_kind::check_box;
                case 0x7: return control_kind::group_box;
                case 0x9: return control_kind::radio_button;
                default: break;
            }
        }
        return control_kind::other;
    }

    void position(control_template& control) {
        control.x = integer();
        comma();
        control.y = integer();
        comma();
        control.width = integer();
        comma();
        control.height = integer();
    }

    // Terms joined by "|"; "NOT name" clears bits from what is there so far.
    std::int64_t style_expression(std::int64_t start) {
        std::int64_t result = start;
        for (;;) {
            bool clear = false;
            if (tokens_.peek().kind == token_kind::name && tokens_.peek().text == "NOT") {
                tokens_.next();
                clear = true;
            }
            const std::int64_t term = value();
            result = clear ? (result & ~term) : (result | term);
            if (tokens_.peek().kind != token_kind::bar) return result;
            tokens_.next();
        }
    }

    std::int64_t value() {
        const token taken = tokens_.next();
        if (taken.kind == token_kind::number) return taken.number;
        if (taken.kind == token_kind::name) {
            const auto defined = defines_.find(taken.text);
            if (defined != defines_.end()) return defined->second;
            const auto style = style_names().find(taken.text);
            if (style != style_names().end()) return style->second;
            throw std::runtime_error("dialog script, line " + std::to_string(taken.line) + ": unknown name " +
                                     taken.text);
        }
        throw std::runtime_error("dialog script, line " + std::to_string(taken.line) + ": a value was expected");
    }

    std::int32_t integer() {
        const token taken = tokens_.next();
        if (taken.kind != token_kind::number)
            throw std::runtime_error("dialog script, line " + std::to_string(taken.line) + ": a number was expected");
        return static_cast<std::int32_t>(taken.number);
    }

    std::string text() {
        const token taken = tokens_.next();
        if (taken.kind != token_kind::text)
            throw std::runtime_error("dialog script, line " + std::to_string(taken.line) + ": a text was expected");
        return taken.text;
    }

    std::string word_token() {
        const token taken = tokens_.next();
        if (taken.kind != token_kind::name)
            throw std::runtime_error("dialog script, line " + std::to_string(taken.line) + ": a statement was expected");
        return taken.text;
    }

    void expect_word(const char* word) {
        if (word_token() != word) tokens_.fail(std::string(word) + " was expected");
    }

    void comma() {
        if (tokens_.next().kind != token_kind::comma) tokens_.fail("a comma was expected");
    }

    tokenizer tokens_;
    const define_table& defines_;
};

std::string embedded(const unsigned char* bytes, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

define_table read_defines(const std::string& header) {
    define_table found;
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find('\n', at);
        if (end == std::string::npos) end = header.size();
        const std::string line = header.substr(at, end - at);
        at = end + 1;
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 7, "#define") != 0) continue;
        const std::size_t name_start = line.find_first_not_of(" \t", start + 7);
        if (name_start == std::string::npos) continue;
        const std::size_t name_end = line.find_first_of(" \t", name_start);
        if (name_end == std::string::npos) continue;
        const std::size_t value_start = line.find_first_not_of(" \t", name_end);
        if (value_start == std::string::npos) continue;
        try {
            std::size_t used = 0;
            const std::int64_t value = std::stoll(line.substr(value_start), &used, 0);
            if (used > 0) found[line.substr(name_start, name_end - name_start)] = value;
        } catch (const std::exception&) {
            // Not a number: not an id.
        }
    }
    return found;
}

std::vector<dialog_template> read_dialog_templates(const std::string& script, const define_table& defines) {
    return reader(script, defines).dialogs();
}

const define_table& program_resource_ids() {
    static const define_table ids = read_defines(embedded(resources::resource_ids_h, resources::resource_ids_h_size));
    return ids;
}

const std::vector<dialog_template>& program_dialog_templates() {
    static const std::vector<dialog_template> dialogs =
        read_dialog_templates(embedded(resources::dialogs_rc, resources::dialogs_rc_size), program_resource_ids());
    return dialogs;
}

const dialog_template* find_program_dialog(std::uint32_t id) {
    for (const auto& each : program_dialog_templates())
        if (each.id == static_cast<std::int32_t>(id)) return &each;
    return nullptr;
}

}  // namespace platform
}  // namespace wl
