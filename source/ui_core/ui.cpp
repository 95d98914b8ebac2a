#include "ui_core/ui.h"

#include <stdexcept>
#include <utility>

#include "WLCore/debug_log.h"
#include "WLCore/redaction.h"
#include "WLCore/wl_utf8.h"
#include "platform/version.h"

namespace wl {

namespace {

// The process's own object and how to make it. The first instance() call
// happens on the main thread before any worker exists; the mutex keeps a
// stray early call from another thread waiting until the object is whole.
std::mutex& creation_mutex() {
    static std::mutex mutex;
    return mutex;
}
std::unique_ptr<ui>& own_instance() {
    static std::unique_ptr<ui> object;
    return object;
}
ui::factory& installed_factory() {
    static ui::factory make;
    return make;
}
// Published once InitInstance has run.
std::atomic<ui*>& created() {
    static std::atomic<ui*> object{nullptr};
    return object;
}
// The object under construction, for the creating thread only: its
// InitInstance may queue events or scripts through instance().
thread_local ui* being_created = nullptr;
std::atomic<ui*>& test_instance() {
    static std::atomic<ui*> object{nullptr};
    return object;
}

}  // namespace

ui& ui::instance() {
    if (ui* replacement = test_instance().load(std::memory_order_acquire)) {
        return *replacement;
    }
    if (ui* object = created().load(std::memory_order_acquire)) {
        return *object;
    }
    if (being_created) {
        return *being_created;
    }
    std::lock_guard<std::mutex> lock(creation_mutex());
    if (ui* object = created().load(std::memory_order_acquire)) {
        return *object;
    }
    if (!installed_factory()) {
        throw std::logic_error("ui::instance: no UI has been made and no factory is installed");
    }
    std::unique_ptr<ui> object = installed_factory()();
    if (!object) {
        throw std::logic_error("the UI factory made no object");
    }
    being_created = object.get();
    struct clear_on_exit {
        ~clear_on_exit() { being_created = nullptr; }
    } clear;
    object->InitInstance();
    own_instance() = std::move(object);
    created().store(own_instance().get(), std::memory_order_release);
    return *own_instance();
}

void ui::set_factory(factory make) {
    std::lock_guard<std::mutex> lock(creation_mutex());
    installed_factory() = std::move(make);
}

#if defined(WENDLOW_TEST_SEAMS)
void ui::set_test_instance(ui* replacement) { test_instance().store(replacement, std::memory_order_release); }
#endif

ui::ui() : _config(config::instance()), _away_start(invalid_time()) {
    debug_log::write("[common_ui]ctor", log_mask::lifetime);
}

ui::~ui() { debug_log::write("[common_ui]dtor", log_mask::lifetime); }

void ui::ux_open_url(const std::string& address) {
    if (!WLCore::Network::API::is_openable_service_address(address)) {
        // The address came from outside: shown without what may follow its
        // path (queries carry tokens), a user name and password before its
        // host or a key the settings hold, whole characters, bounded.
        const std::string shown =
            utf8_truncate(utf8_sanitize(WLCore::Network::API::loggable_reply_body(address_for_log(address))), 256);
        debug_log::write("[ui::ux_open_url] not an absolute http or https address, not opened: " + shown,
                         log_mask::error | log_mask::user_interface);
        return;
    }
    shell_open_url(address);
}

void ui::queue_event(const ui_event& event) {
    std::size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(_event_queue_mutex);
        if (_event_queue.size() >= max_queued) {
            _event_queue.pop_front();
        }
        _event_queue.push_back(event);
        size = _event_queue.size();
    }
    debug_log::write("[WLALERT] ui::queue_event(\"" + std::to_string(event.kind) + "\") size is now: " +
                         std::to_string(size),
                     log_mask::user_interface);
}

ui_event ui::pop_event() {
    ui_event event;
    {
        std::lock_guard<std::mutex> lock(_event_queue_mutex);
        if (_event_queue.empty()) {
            return event;
        }
        event = std::move(_event_queue.front());
        _event_queue.pop_front();
    }
    event_popped(event);
    return event;
}

void ui::queue_alert_message(const std::string& text) {
    debug_log::write("Join Meeting: Queued Alert Message", log_mask::user_3);
    std::size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(_alert_queue_mutex);
        if (_alert_queue.size() >= max_queued) {
            _alert_queue.pop_front();
        }
        _alert_queue.push_back(text);
        size = _alert_queue.size();
    }
    debug_log::write("[WLALERT] ui::queue_alert_message(\"" + text + "\") size is now: " + std::to_string(size),
                     log_mask::user_interface);
}

std::optional<std::string> ui::pop_alert_message() {
    std::lock_guard<std::mutex> lock(_alert_queue_mutex);
    if (_alert_queue.empty()) {
        return std::nullopt;
    }
    std::string text = std::move(_alert_queue.front());
    _alert_queue.pop_front();
    return text;
}

std::size_t ui::queued_event_count() {
    std::lock_guard<std::mutex> lock(_event_queue_mutex);
    return _event_queue.size();
}

std::size_t ui::queued_alert_count() {
    std::lock_guard<std::mutex> lock(_alert_queue_mutex);
    return _alert_queue.size();
}

void ui::send_js(const std::string& script) {
    ui_event event;
    event.kind = UI_EVENT_SEND_JS;
    event.script = script;
    instance().queue_event(event);
}

void ui::send_strict_focus_state() {
    send_js(std::string("if (WLX.client.setStrictFocus) { WLX.client.setStrictFocus(") +
            (config::instance().get_strict_focus() ? "true" : "false") + "); }");
}

void ui::on_window_ready() {
    _initialized = true;
    _config.set_last_version_launched(client_version);
    _config.save();
    if (should_open_assistant_on_ready() || !_config.is_authenticated()) {
        show_assistant_window();
    }
}

}  // namespace wl
