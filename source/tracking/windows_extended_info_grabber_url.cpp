#include "tracking/windows_extended_info_grabber_url.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/windows_system.h"
#include "WLCore/wl_utf8.h"
#include "platform/dde.h"
#include "tracking/focus_manager.h"

namespace wl {
namespace {

const std::string url_tag = "[windows_extended_info_grabber_url]";

std::string code_text(platform::result_code code) { return std::to_string(code); }

// Characters, not bytes, of valid UTF-8.
std::size_t character_count(const std::string& text) {
    std::size_t count = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++count;
    }
    return count;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A name that reads as an address rather than a prompt or a label.
bool looks_like_address(const std::string& name) {
    if (character_count(name) < 4) return false;
    if (name.find(' ') != std::string::npos || name.find('\t') != std::string::npos) return false;
    return name.find("://") != std::string::npos || starts_with(name, "about:") || starts_with(name, "file:") ||
           name.find('.') != std::string::npos;
}

int depth_limit_for(std::int64_t tree_depth) {
    if (tree_depth < 0) return 0;
    if (tree_depth >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(tree_depth) + 1;
}

// The text of a value or a name as the log shows it: what was read, or the
// placeholder.
std::string shown(const platform::accessible_text& text, const char* none) {
    switch (text.what) {
        case platform::accessible_text::kind::text:
            return utf8_sanitize(text.text);
        case platform::accessible_text::kind::unconvertible:
            return "error";
        case platform::accessible_text::kind::none:
            break;
    }
    return none;
}

std::string handle_text(platform::window_id window) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(window));
    return text;
}

}  // namespace

// ---- accessibility ----

windows_extended_info_grabber_url::windows_extended_info_grabber_url(std::string process_name,
                                                                     std::string browser_key, std::string method_id,
                                                                     config& settings,
                                                                     const accessibility_options& options)
    : extended_info_grabber(std::move(process_name), std::move(browser_key), std::move(method_id), settings),
      options_(options),
      depth_limit_(depth_limit_for(options.tree_depth)),
      thread_result_(platform::current_accessibility().thread_started()),
      thread_(std::this_thread::get_id()) {
    debug_log::write(url_tag + "ctor", log_mask::lifetime);
    debug_log::write(url_tag + "CoInitializeEx result: " + code_text(thread_result_), log_mask::url_capture);
}

windows_extended_info_grabber_url::~windows_extended_info_grabber_url() {
    debug_log::write(url_tag + "dtor", log_mask::lifetime);
    // Only what this method set up, and only on its own thread: the thread
    // that deletes the chain may be another one with COM of its own.
    if (thread_result_ >= 0 && std::this_thread::get_id() == thread_) {
        platform::current_accessibility().thread_ended();
    }
}

std::string windows_extended_info_grabber_url::get_extended_info() {
    address_.clear();
    depth_counter_ = 0;
    children_seen_ = 0;
    walk_cut_ = false;
    in_front_ = 0;
    try {
        set_active_url();
    } catch (const std::exception& caught) {
        debug_log::write(
            "[windows_extended_info_grabber_url:get_extended_info] Caught std::exception in set_active_url: " +
                std::string(caught.what()),
            log_mask::error);
        address_.clear();
    } catch (...) {
        debug_log::write("[windows_extended_info_grabber_url:get_extended_info] Caught unknown exception in set_active_url",
                         log_mask::error);
        address_.clear();
    }
    return address_;
}

void windows_extended_info_grabber_url::set_active_url() {
    try {
        // Every query of the tree is a call into the browser that waits for
        // its answer: a hung browser is not asked.
        platform::window_tree_service& windows = platform::current_window_tree();
        if (!windows.answers(windows.foreground_window())) {
            debug_log::write(url_tag + "the window in front is not responding; its tree is not read",
                             log_mask::url_capture);
            return;
        }
        platform::accessible_window window = platform::current_accessibility().foreground_object();
        in_front_ = window.in_front;
        debug_log::write(url_tag + "AccessibleObjectFromWindow result: " + code_text(window.result),
                         log_mask::url_capture);
        if (window.result != platform::result_ok) return;
        if (!window.root) {
            debug_log::write(url_tag + "acc_main invalid", log_mask::url_capture);
            return;
        }
        walk(window.root.get(), 0);
    } catch (const std::exception& caught) {
        debug_log::write("[windows_extended_info_grabber_url:set_active_url] Caught std::exception getting acc_main" +
                             std::string(caught.what()),
                         log_mask::url_capture);
    } catch (...) {
        debug_log::write("[windows_extended_info_grabber_url:set_active_url] Caught unknown exception getting acc_main",
                         log_mask::url_capture);
    }
}

void windows_extended_info_grabber_url::walk(platform::accessible_node* node, int nesting) {
    if (!node) {
        debug_log::write(url_tag + " invalid input value for acc_node", log_mask::error);
        return;
    }
    const platform::accessible_count count = node->child_count();
    debug_log::write(url_tag + "get_accChildCount result: " + std::to_string(count.count), log_mask::url_capture);
    if (!count.succeeded || count.count <= 0) return;
    platform::accessible_children children = node->children(count.count);
    debug_log::write(url_tag + "AccessibleChildren: " + std::to_string(count.count) +
                         "    depth: " + std::to_string(depth_counter_),
                     log_mask::url_capture);
    if (!children.complete) {
        // The tree changed since it was counted: the children that came are
        // walked all the same.
        debug_log::write(url_tag + "AccessibleChildren gave " + std::to_string(children.entries.size()) + " of " +
                             std::to_string(count.count),
                         log_mask::url_capture);
    }
    for (std::unique_ptr<platform::accessible_node>& child : children.entries) {
        if (!address_.empty() || walk_cut_) return;
        if (!child) continue;
        if (++children_seen_ > children_limit) {
            walk_cut_ = true;
            debug_log::write(url_tag + "walk stopped after " + std::to_string(children_limit) + " objects",
                             log_mask::url_capture | log_mask::warning);
            return;
        }
        examine(*child);
        descend(*child, nesting);
        child.reset();
    }
}

void windows_extended_info_grabber_url::examine(platform::accessible_node& child) {
    const platform::accessible_number role = child.role();
    debug_log::write(url_tag + "get_accRole hresult: " + code_text(role.result) +
                         "   role_id: " + std::to_string(role.number) +
                         "   value: " + (role.known ? utf8_sanitize(role.text) : std::string("NO ROLE")),
                     log_mask::url_capture);
    if (!role.known || role.number != platform::accessible_role_text) return;

    const platform::accessible_number state = child.state();
    debug_log::write(url_tag + "get_accState hresult: " + code_text(state.result) +
                         "   state_id: " + std::to_string(state.number) +
                         "   value: " + (state.known ? utf8_sanitize(state.text) : std::string("NO STATE")),
                     log_mask::url_capture);
    const std::uint64_t bits = state.known ? static_cast<std::uint64_t>(state.number) : 0;
    std::uint64_t required = platform::accessible_state_focusable;
    if (options_.use_system_collapsed) required |= platform::accessible_state_collapsed;
    const bool matches = (bits & required) == required;
    if (!matches && !options_.allow_unfocused_url_text) return;

    const platform::accessible_text value = child.value();
    const std::string value_text = shown(value, "NO VALUE");
    debug_log::write(url_tag + "get_accValue hresult: " + code_text(value.result) + "   value: " + address_for_log(value_text),
                     value.what == platform::accessible_text::kind::none ? log_mask::user_4 : log_mask::url_capture);
    debug_log::write(url_tag + "Value: " + address_for_log(value_text), log_mask::url_capture);
    // Only a text that came back counts: a placeholder is no address.
    if (matches && value.what == platform::accessible_text::kind::text && character_count(value_text) >= 4 &&
        value_text != "NO VALUE") {
        found(child, value_text);
        return;
    }
    if (!options_.allow_unfocused_url_text) return;

    const platform::accessible_text name = child.name();
    const std::string name_text = shown(name, "NO NAME");
    debug_log::write(url_tag + "get_accName hresult: " + code_text(name.result) + "   value: " + address_for_log(name_text),
                     log_mask::url_capture);
    const bool hidden_or_link =
        (bits & (platform::accessible_state_linked | platform::accessible_state_offscreen)) != 0;
    if (name.what == platform::accessible_text::kind::text && looks_like_address(name_text) && !hidden_or_link) {
        found(child, name_text);
    }
}

void windows_extended_info_grabber_url::descend(platform::accessible_node& child, int nesting) {
    const platform::accessible_count count = child.child_count();
    if (!count.succeeded || !address_.empty()) return;
    if (count.count > 0 && depth_counter_ < depth_limit_ && nesting < nesting_limit) {
        ++depth_counter_;
        walk(&child, nesting + 1);
    }
    depth_counter_ = 0;
}

void windows_extended_info_grabber_url::found(platform::accessible_node& field, const std::string& address) {
    address_ = address;
    std::string block_page;
    if (!FocusManager::instance().shouldBlockURL(address_, block_page)) return;
    debug_log::write(url_tag + "attempting to block url: " + address_for_log(address_), log_mask::url_capture);
    redirect(field, block_page);
}

void windows_extended_info_grabber_url::redirect(platform::accessible_node& field, const std::string& block_page) {
    if (options_.inject_input) {
        windows_system::inject_input(block_page, in_front_);
        return;
    }
    const platform::accessible_write written = field.write_text(block_page);
    if (!written.succeeded) {
        debug_log::write(url_tag +
                             (written.how == platform::accessible_write::way::replace_text
                                  ? "IAccessible2::replaceText failed with hresult: "
                                  : "put_accValue failed with hresult: ") +
                             code_text(written.result),
                         log_mask::url_capture | log_mask::error);
    }
    // The field holds the block page already: the bar only needs Enter.
    windows_system::inject_input(written.succeeded ? std::string() : block_page, in_front_);
}

// ---- address bar ----

windows_extended_info_grabber_url_ie::windows_extended_info_grabber_url_ie(std::string process_name,
                                                                           std::string browser_key,
                                                                           std::string method_id, config& settings)
    : extended_info_grabber(std::move(process_name), std::move(browser_key), std::move(method_id), settings) {
    debug_log::write("[windows_extended_info_grabber_url_ie]ctor", log_mask::lifetime);
}

windows_extended_info_grabber_url_ie::~windows_extended_info_grabber_url_ie() {
    debug_log::write("[windows_extended_info_grabber_url_ie]dtor", log_mask::lifetime);
}

std::string windows_extended_info_grabber_url_ie::get_extended_info() {
    address_.clear();
    platform::window_tree_service& windows = platform::current_window_tree();
    search(windows, windows.foreground_window());
    return address_;
}

bool windows_extended_info_grabber_url_ie::is_address_bar(const std::string& class_name) const {
    return (process_name() == "iexplore" && class_name == "Edit") ||
           (process_name() == "chrome" && class_name == "Chrome_OmniboxView");
}

void windows_extended_info_grabber_url_ie::search(platform::window_tree_service& windows, platform::window_id parent) {
    platform::window_id window = parent ? windows.first_child(parent) : 0;
    debug_log::write("[url_ie]browser_handle: " + handle_text(window), log_mask::url_capture);
    for (int seen = 0; window && seen < windows_per_level; ++seen) {
        platform::window_class_name class_name = windows.class_name(window, class_name_capacity);
        if (!class_name.succeeded) {
            debug_log::write("[url_ie]GetClassName error: " + std::to_string(class_name.error), log_mask::url_capture);
            class_name.name.clear();
        }
        const std::string name = utf8_sanitize(class_name.name);
        debug_log::write("  Class Name: " + name, log_mask::url_capture);
        if (is_address_bar(name)) {
            const std::int64_t length = windows.text_length(window);
            debug_log::write("[url_ie]SendMessage WM_GETNEXTLENGTH result: " + std::to_string(length),
                             log_mask::url_capture);
            if (length > 0 && length < static_cast<std::int64_t>(text_capacity)) {
                const platform::window_text text = windows.text(window, text_capacity);
                const std::string read = utf8_sanitize(text.text);
                debug_log::write("[url_ie]SendMessage WM_GETTEXT result: " + std::to_string(text.copied),
                                 log_mask::url_capture);
                debug_log::write("    WM_GETTEXT: " + address_for_log(read), log_mask::url_capture);
                if (address_.empty()) {
                    address_ = read;
                    std::string block_page;
                    if (!address_.empty() && FocusManager::instance().shouldBlockURL(address_, block_page)) {
                        if (windows.runs_above_us(window)) {
                            // The system would drop the messages without a word.
                            debug_log::write("[url_ie]the browser runs with higher rights (as administrator); "
                                             "its address is not changed",
                                             log_mask::url_capture | log_mask::error);
                        } else if (windows.set_text(window, block_page)) {
                            // Straight to this control, wherever the focus is.
                            windows.press_enter(window);
                        }
                    }
                }
            }
        }
        search(windows, window);
        if (!address_.empty()) return;
        window = windows.next_sibling(window);
    }
}

// ---- DDE ----

windows_extended_info_grabber_url_dde::windows_extended_info_grabber_url_dde(std::string process_name,
                                                                             std::string browser_key,
                                                                             std::string method_id, config& settings)
    : extended_info_grabber(std::move(process_name), std::move(browser_key), std::move(method_id), settings) {
    debug_log::write("[windows_extended_info_grabber_url_dde]ctor", log_mask::lifetime);
}

windows_extended_info_grabber_url_dde::~windows_extended_info_grabber_url_dde() {
    debug_log::write("[windows_extended_info_grabber_url_dde]dtor", log_mask::lifetime);
}

std::string windows_extended_info_grabber_url_dde::address_from_reply(const std::string& reply) {
    if (reply.empty()) return std::string();
    const std::size_t comma = reply.find(',');
    if (comma != std::string::npos && comma >= 2) return reply.substr(1, comma - 2);
    return reply.substr(1);
}

std::string windows_extended_info_grabber_url_dde::get_extended_info() {
    using namespace std::chrono_literals;
    address_.clear();
    // Connecting waits for every window's answer: with a hung browser in
    // front, DDE is not asked.
    platform::window_tree_service& windows = platform::current_window_tree();
    if (!windows.answers(windows.foreground_window())) {
        debug_log::write("[url_dde]the window in front is not responding; DDE is not asked", log_mask::url_capture);
        return address_;
    }
    std::uint32_t error = 0;
    std::unique_ptr<platform::dde_client> client = platform::current_dde().start_client(error);
    if (!client) {
        debug_log::write("[url_dde]DDE Initialization Failed: " + std::to_string(error), log_mask::url_capture);
        return address_;
    }
    std::unique_ptr<platform::dde_conversation> conversation = client->connect(process_name(), "WWW_GetWindowInfo");
    if (!conversation) {
        debug_log::write("[url_dde]DDE Connection Failed", log_mask::url_capture);
        return address_;
    }
    std::string reply;
    if (!conversation->request("sURL", 5000ms, reply_limit, reply)) {
        debug_log::write("[url_dde]DDE Request Failed", log_mask::url_capture);
        reply.clear();
    }
    reply = reply.substr(0, reply.find('\0'));
    address_ = utf8_sanitize(address_from_reply(reply));
    conversation.reset();  // disconnects before the instance ends
    return address_;
}

}  // namespace wl
