#include "platform/headless_desktop.h"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>

#include "platform/unicode.h"

namespace wl {
namespace platform {

struct headless_desktop::window_record {
    window_state state;
    window_handler* handler = nullptr;
};

struct headless_desktop::icon_record {
    tray_icon_state state;
};

class headless_desktop::progress_record : public taskbar_progress {
public:
    explicit progress_record(headless_desktop& desktop) : desktop_(desktop) {}

    bool set_state(native_window window, progress_state state) override {
        std::string line;
        {
            std::lock_guard<std::mutex> lock(desktop_.mutex_);
            if (!desktop_.find(window)) return false;
            progress_shown& shown = desktop_.progress_[window.value];
            if (shown.state != state) line = "Taskbar progress: " + name(state);
            shown.state = state;
        }
        if (!line.empty()) desktop_.announce(line);
        return true;
    }

    bool set_value(native_window window, std::uint64_t done, std::uint64_t total) override {
        std::string line;
        {
            std::lock_guard<std::mutex> lock(desktop_.mutex_);
            if (!desktop_.find(window)) return false;
            progress_shown& shown = desktop_.progress_[window.value];
            // A value shows the bar: no progress becomes normal progress.
            if (shown.state == progress_state::none) {
                shown.state = progress_state::normal;
                line = "Taskbar progress: " + name(shown.state);
            }
            shown.done = std::min(done, total);
            shown.total = total;
        }
        if (!line.empty()) desktop_.announce(line);
        return true;
    }

private:
    static std::string name(progress_state state) {
        switch (state) {
            case progress_state::none: return "none";
            case progress_state::indeterminate: return "indeterminate";
            case progress_state::normal: return "normal";
            case progress_state::error: return "error";
            case progress_state::paused: return "paused";
        }
        return "none";
    }

    headless_desktop& desktop_;
};

namespace {

// Dialog units of "MS Shell Dlg" 8 pt at 96 DPI, in pixels: 6 x 13 per 4 x 8 units.
std::int32_t horizontal_pixels(std::int32_t units) { return units * 3 / 2; }
std::int32_t vertical_pixels(std::int32_t units) { return units * 13 / 8; }

std::int32_t scaled(std::int32_t value, std::uint32_t dpi) { return value * static_cast<std::int32_t>(dpi) / 96; }

// The frame around a client area: a fixed dialog frame of 3 pixels and a
// caption of 23, at 96 DPI.
rect frame_for(std::uint32_t style, std::uint32_t dpi) {
    const bool framed = (style & window_style::caption) != 0 || (style & 0x80u) != 0;  // DS_MODALFRAME
    const std::int32_t border = framed ? scaled(3, dpi) : 0;
    const std::int32_t caption = (style & window_style::caption) == window_style::caption ? scaled(23, dpi) : 0;
    rect frame;
    frame.left = -border;
    frame.top = -(border + caption);
    frame.right = border;
    frame.bottom = border;
    return frame;
}

bool is_keyboard_message(std::uint32_t number) { return number >= 0x0100 && number <= 0x0109; }

const menu_item* find_menu_command(const menu& items, std::uint16_t id) {
    for (const auto& item : items) {
        if (item.type == menu_item::kind::command && item.id == id && id != 0) return item.greyed ? nullptr : &item;
        if (item.type == menu_item::kind::submenu && !item.greyed) {
            if (const menu_item* found = find_menu_command(item.items, id)) return found;
        }
    }
    return nullptr;
}

class recording_painter : public painter {
public:
    void fill(const rect& area, brush_handle brush) override { fills.push_back({area, std::nullopt, brush}); }
    void fill(const rect& area, colour solid) override { fills.push_back({area, solid, brush_handle()}); }
    std::vector<headless_desktop::fill> fills;
};

std::string balloon_line(const std::string& title, const std::string& text) {
    return title.empty() ? "Balloon: " + text : "Balloon: " + title + ": " + text;
}

}  // namespace

const headless_desktop::control_state* headless_desktop::window_state::control(std::int32_t id) const {
    for (const auto& each : controls)
        if (each.from.id == id) return &each;
    return nullptr;
}

headless_desktop::headless_desktop(announcer announce) : announce_(std::move(announce)) {
    work_areas_.push_back(rect{0, 0, 1920, 1040});
}

headless_desktop::~headless_desktop() = default;

headless_desktop::window_record* headless_desktop::find(native_window window) {
    const auto found = windows_.find(window.value);
    return found == windows_.end() ? nullptr : found->second.get();
}

const headless_desktop::window_record* headless_desktop::find(native_window window) const {
    const auto found = windows_.find(window.value);
    return found == windows_.end() ? nullptr : found->second.get();
}

void headless_desktop::announce(const std::string& line) {
    if (announce_) announce_(line);
}

message_meanings headless_desktop::meanings_for(native_window window) {
    message_meanings meanings;
    meanings.taskbar_created = register_message("TaskbarCreated");
    meanings.taskbar_button_created = register_message("TaskbarButtonCreated");
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& icon : icons_)
        if (icon->state.icon.window == window && icon->state.callback_message != 0)
            meanings.tray_callback = icon->state.callback_message;
    return meanings;
}

std::optional<delivery> headless_desktop::deliver(native_window window, const window_message& message) {
    const message_meanings meanings = meanings_for(window);
    window_handler* handler = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const window_record* record = find(window);
        if (!record) return std::nullopt;
        handler = record->handler;
    }
    const delivery result = deliver_message(*handler, window, message, meanings);
    if (!result.handled && message.number == message_number::system_command) {
        // The system's own handling of the system menu's commands.
        switch (message.wparam & 0xFFF0) {
            case system_command_code::minimize: show_window(window, show_command::minimize); break;
            case system_command_code::restore: show_window(window, show_command::restore); break;
            case system_command_code::close: send_close(window); break;
            default: break;
        }
    }
    return result;
}

std::optional<delivery> headless_desktop::deliver(native_window window, std::uint32_t number, std::uintptr_t wparam,
                                                  std::intptr_t lparam) {
    window_message message;
    message.window = window;
    message.number = number;
    message.wparam = wparam;
    message.lparam = lparam;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        message.pointer_x = pointer_.x;
        message.pointer_y = pointer_.y;
    }
    return deliver(window, message);
}

void headless_desktop::activate(native_window window) {
    native_window previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (window && !find(window)) return;
        previous = active_;
        if (window) foreground_ = window;
        if (previous == window) return;
        active_ = window;
    }
    if (previous) deliver(previous, message_number::activate, 0);
    if (window) deliver(window, message_number::activate, 1);  // WA_ACTIVE
}

void headless_desktop::set_visible(native_window window, bool visible) {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_record* record = find(window);
        if (!record || record->state.visible == visible) return;
        record->state.visible = visible;
        line = std::string(visible ? "Window shown: " : "Window hidden: ") + record->state.caption;
    }
    announce(line);
}

// ---- Readers ----

std::optional<headless_desktop::window_state> headless_desktop::window(native_window window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    if (!record) return std::nullopt;
    return record->state;
}

std::vector<native_window> headless_desktop::windows() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<native_window> all;
    for (const auto& each : windows_) all.push_back(each.second->state.window);
    return all;
}

native_window headless_desktop::find_window(std::uint32_t resource) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& each : windows_)
        if (each.second->state.resource == resource) return each.second->state.window;
    return native_window();
}

native_window headless_desktop::active_window() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

native_window headless_desktop::foreground_window() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(foreground_) ? foreground_ : native_window();
}

std::vector<headless_desktop::tray_icon_state> headless_desktop::tray_icons() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<tray_icon_state> all;
    for (const auto& each : icons_) all.push_back(each->state);
    return all;
}

std::optional<headless_desktop::tray_icon_state> headless_desktop::tray_icon(const notification_icon& icon) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& each : icons_)
        if (each->state.icon.window == icon.window && each->state.icon.id == icon.id) return each->state;
    return std::nullopt;
}

std::vector<headless_desktop::shown_balloon> headless_desktop::balloons() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return balloons_;
}

std::optional<headless_desktop::shown_menu> headless_desktop::last_menu() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_menu_;
}

std::size_t headless_desktop::menus_shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return menus_shown_;
}

std::optional<headless_desktop::progress_shown> headless_desktop::progress(native_window window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = progress_.find(window.value);
    if (found == progress_.end()) return std::nullopt;
    return found->second;
}

std::vector<headless_desktop::timer_state> headless_desktop::timers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timers_;
}

std::size_t headless_desktop::waiting_messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

std::size_t headless_desktop::live_brushes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return brushes_.size();
}

std::size_t headless_desktop::live_fonts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fonts_.size();
}

std::size_t headless_desktop::live_icons() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return icon_handles_.size();
}

std::optional<headless_desktop::font_made> headless_desktop::font(font_handle font) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = fonts_.find(font.value);
    if (found == fonts_.end()) return std::nullopt;
    return found->second;
}

std::optional<colour> headless_desktop::brush_colour(brush_handle brush) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = brushes_.find(brush.value);
    if (found == brushes_.end()) return std::nullopt;
    return found->second;
}

// ---- Driving ----

void headless_desktop::set_work_areas(std::vector<rect> work_areas) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!work_areas.empty()) work_areas_ = std::move(work_areas);
}

void headless_desktop::set_window_dpi(native_window window, std::uint32_t dpi) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (window_record* record = find(window)) record->state.dpi = dpi;
}

void headless_desktop::set_pointer_position(point at) {
    std::lock_guard<std::mutex> lock(mutex_);
    pointer_ = at;
}

std::optional<std::intptr_t> headless_desktop::send(native_window window, std::uint32_t number, std::uintptr_t wparam,
                                                    std::intptr_t lparam) {
    const std::optional<delivery> result = deliver(window, number, wparam, lparam);
    if (!result) return std::nullopt;
    return result->result;
}

bool headless_desktop::click(native_window dialog, std::int32_t id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_record* record = find(dialog);
        if (!record) return false;
        std::vector<control_state>& controls = record->state.controls;
        const auto clicked = std::find_if(controls.begin(), controls.end(),
                                          [&](const control_state& each) { return each.from.id == id; });
        if (clicked == controls.end() || !clicked->visible || !clicked->enabled) return false;
        if (clicked->from.kind == control_kind::check_box) {
            clicked->checked = !clicked->checked;
        } else if (clicked->from.kind == control_kind::radio_button) {
            // The group runs from the last control that starts one up to
            // the next that does.
            auto first = clicked;
            while (first != controls.begin() && !first->from.starts_group()) --first;
            auto last = clicked + 1;
            while (last != controls.end() && !last->from.starts_group()) ++last;
            for (auto each = first; each != last; ++each)
                if (each->from.kind == control_kind::radio_button) each->checked = each == clicked;
        }
    }
    deliver(dialog, message_number::command, make_word_pair(static_cast<std::uint16_t>(id), notification_code::clicked),
            0);
    return true;
}

void headless_desktop::choose_next_menu_item(std::uint16_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    menu_choice_ = id;
}

void headless_desktop::refuse_icon_adds(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    refused_icon_adds_ = count;
}

void headless_desktop::restart_taskbar() {
    const std::uint32_t taskbar_created = register_message("TaskbarCreated");
    std::vector<native_window> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        icons_.clear();
        for (const auto& each : windows_) targets.push_back(each.second->state.window);
    }
    announce("Taskbar restarted");
    for (const auto& each : targets) post_message(each, taskbar_created, 0, 0);
}

void headless_desktop::refuse_taskbar_progress(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_progress_ = refuse;
}

void headless_desktop::change_dpi(native_window window, std::uint32_t dpi, std::optional<rect> suggested) {
    set_window_dpi(window, dpi);
    const rect* pointer = suggested ? &*suggested : nullptr;
    deliver(window, message_number::dpi_changed, make_word_pair(static_cast<std::uint16_t>(dpi), static_cast<std::uint16_t>(dpi)),
            reinterpret_cast<std::intptr_t>(pointer));
}

bool headless_desktop::end_session() {
    const std::vector<native_window> all = windows();
    bool agreed = true;
    for (const auto& each : all) {
        const std::optional<delivery> answer = deliver(each, message_number::query_end_session, 0, 0);
        if (answer && answer->result == 0) agreed = false;
    }
    for (const auto& each : all) deliver(each, message_number::end_session, agreed ? 1 : 0, 0);
    return agreed;
}

std::optional<std::vector<headless_desktop::fill>> headless_desktop::erase_background(native_window window) {
    window_handler* handler = handler_of(window);
    if (!handler) return std::nullopt;
    recording_painter paint;
    try {
        if (!handler->on_erase_background(window, paint)) return std::vector<fill>();
    } catch (const std::exception& error) {
        handler->on_uncaught(window, error.what());
    }
    return paint.fills;
}

std::optional<control_colours> headless_desktop::control_colour(native_window window, std::int32_t id) {
    window_handler* handler = handler_of(window);
    if (!handler) return std::nullopt;
    try {
        return handler->on_control_colour(window, id);
    } catch (const std::exception& error) {
        handler->on_uncaught(window, error.what());
    }
    return std::nullopt;
}

cursor_kind headless_desktop::cursor_over(native_window window, std::int32_t id) {
    window_handler* handler = handler_of(window);
    if (!handler) return cursor_kind::standard;
    try {
        return handler->on_set_cursor(window, id);
    } catch (const std::exception& error) {
        handler->on_uncaught(window, error.what());
    }
    return cursor_kind::standard;
}

// ---- message_loop_service ----

bool headless_desktop::take_message(window_message& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!queue_.empty()) {
        message = queue_.front();
        queue_.erase(queue_.begin());
        return true;
    }
    if (quit_code_) {
        message = window_message();
        message.number = message_number::quit;
        message.wparam = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(*quit_code_));
        quit_code_.reset();
        return true;
    }
    const steady_time now = current_clock().steady_now();
    auto due = timers_.end();
    for (auto each = timers_.begin(); each != timers_.end(); ++each)
        if (each->due <= now && (due == timers_.end() || each->due < due->due)) due = each;
    if (due == timers_.end()) return false;
    due->due = now + due->period;
    message = window_message();
    message.window = due->window;
    message.number = message_number::timer;
    message.wparam = due->id;
    message.time = static_cast<std::uint32_t>(steady_tick_count());
    return true;
}

bool headless_desktop::is_dialog_message(native_window dialog, const window_message& message) {
    if (message.window != dialog || !is_keyboard_message(message.number)) return false;
    std::optional<std::uint16_t> command;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_record* record = find(dialog);
        if (!record) return false;
        if (message.number == message_number::key_down) {
            window_state& state = record->state;
            if (message.wparam == key_code::tab && !state.controls.empty()) {
                // The next control that takes the focus, after the one that has it.
                const std::size_t count = state.controls.size();
                std::size_t start = 0;
                for (std::size_t at = 0; at < count; ++at)
                    if (state.controls[at].from.id == state.focus) start = at + 1;
                for (std::size_t step = 0; step < count; ++step) {
                    const control_state& candidate = state.controls[(start + step) % count];
                    if (candidate.visible && candidate.enabled && candidate.from.tab_stop()) {
                        state.focus = candidate.from.id;
                        break;
                    }
                }
            } else if (message.wparam == key_code::enter) {
                command = static_cast<std::uint16_t>(state.default_id != 0 ? state.default_id : ok_id);
            } else if (message.wparam == key_code::escape) {
                command = cancel_id;
            }
        }
    }
    if (command) deliver(dialog, message_number::command, make_word_pair(*command, notification_code::clicked), 0);
    return true;
}

void headless_desktop::translate_and_dispatch(const window_message& message) {
    if (message.window) deliver(message.window, message);
}

void headless_desktop::wait_for_input(std::chrono::milliseconds, steady_time work_due) {
    steady_time deadline = work_due;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty() || quit_code_) return;
        const steady_time now = current_clock().steady_now();
        for (const auto& each : timers_) {
            if (each.due <= now) return;
            deadline = std::min(deadline, each.due);
        }
    }
    wake_.wait_until(deadline);
}

void headless_desktop::post_quit(int code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_code_ = code;
    }
    wake_.wake();
}

bool headless_desktop::post_message(native_window window, std::uint32_t number, std::uintptr_t wparam,
                                    std::intptr_t lparam) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (window && !find(window)) return false;
        window_message message;
        message.window = window;
        message.number = number;
        message.wparam = wparam;
        message.lparam = lparam;
        message.time = static_cast<std::uint32_t>(steady_tick_count());
        message.pointer_x = pointer_.x;
        message.pointer_y = pointer_.y;
        queue_.push_back(message);
    }
    wake_.wake();
    return true;
}

std::uint32_t headless_desktop::register_message(const std::string& name) {
    if (name.empty()) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = registered_.find(name);
    if (found != registered_.end()) return found->second;
    const std::uint32_t number = next_registered_++;
    registered_[name] = number;
    return number;
}

bool headless_desktop::set_timer(native_window window, std::uintptr_t id, std::chrono::milliseconds period) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!find(window)) return false;
        // The system's timers run at least every 10 ms.
        period = std::max(period, std::chrono::milliseconds(10));
        const steady_time due = current_clock().steady_now() + period;
        auto existing = std::find_if(timers_.begin(), timers_.end(),
                                     [&](const timer_state& each) { return each.window == window && each.id == id; });
        if (existing != timers_.end()) {
            existing->period = period;
            existing->due = due;
        } else {
            timers_.push_back(timer_state{window, id, period, due});
        }
    }
    // No wake: timers belong to the UI thread, which is not waiting while it
    // arms one.
    return true;
}

bool headless_desktop::kill_timer(native_window window, std::uintptr_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto existing = std::find_if(timers_.begin(), timers_.end(),
                                       [&](const timer_state& each) { return each.window == window && each.id == id; });
    if (existing == timers_.end()) return false;
    timers_.erase(existing);
    return true;
}

std::uint64_t headless_desktop::tick_count() { return steady_tick_count(); }

// ---- dialog_service ----

bool headless_desktop::make_process_per_monitor_dpi_aware() {
    std::lock_guard<std::mutex> lock(mutex_);
    // As on Windows, the awareness is set once per process.
    if (dpi_aware_) return false;
    dpi_aware_ = true;
    return true;
}

created_window headless_desktop::create_dialog(std::uint32_t resource, window_handler& handler) {
    const dialog_template* from = find_program_dialog(resource);
    created_window created;
    if (!from) {
        created.error = 1814;  // ERROR_RESOURCE_NAME_NOT_FOUND
        created.error_text = "The specified resource name cannot be found in the image file.";
        return created;
    }
    native_window window;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        next_handle_ += 4;
        window.value = next_handle_;
        auto record = std::make_unique<window_record>();
        record->handler = &handler;
        window_state& state = record->state;
        state.window = window;
        state.resource = resource;
        state.caption = from->caption;
        state.style = from->style & ~window_style::visible;
        state.extended_style = from->extended_style;
        const rect frame = frame_for(state.style, state.dpi);
        const std::int32_t width = horizontal_pixels(from->width) + frame.right - frame.left;
        const std::int32_t height = vertical_pixels(from->height) + frame.bottom - frame.top;
        const rect& work = work_areas_.front();
        if (from->style & window_style::dialog_center) {
            state.bounds.left = work.left + (work.width() - width) / 2;
            state.bounds.top = work.top + (work.height() - height) / 2;
        } else {
            state.bounds.left = work.left + horizontal_pixels(from->x);
            state.bounds.top = work.top + vertical_pixels(from->y);
        }
        state.bounds.right = state.bounds.left + width;
        state.bounds.bottom = state.bounds.top + height;
        for (const auto& each : from->controls) {
            control_state control;
            control.from = each;
            control.text = each.kind == control_kind::edit ? std::string() : each.text;
            control.enabled = each.enabled();
            control.visible = each.visible();
            control.bounds = rect{horizontal_pixels(each.x), vertical_pixels(each.y),
                                  horizontal_pixels(each.x + each.width), vertical_pixels(each.y + each.height)};
            control.default_style = each.kind == control_kind::default_push_button;
            if (control.default_style && state.default_id == 0) state.default_id = each.id;
            state.controls.push_back(control);
        }
        windows_[window.value] = std::move(record);
    }
    const std::optional<delivery> initialised = deliver(window, message_number::init_dialog, 0, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_record* record = find(window);
        if (!record) return created;  // the handler destroyed it at once
        window_state& state = record->state;
        // The default focus: the first control that takes it.
        if (initialised && initialised->result != 0 && state.focus == 0) {
            for (const auto& each : state.controls) {
                if (each.visible && each.enabled && each.from.tab_stop()) {
                    state.focus = each.from.id;
                    break;
                }
            }
        }
    }
    if (from->style & window_style::visible) show_window(window, show_command::show);
    created.window = window;
    return created;
}

bool headless_desktop::destroy_window(native_window window) {
    bool was_active = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!find(window)) return false;
        was_active = active_ == window;
    }
    if (was_active) activate(native_window());
    set_visible(window, false);
    deliver(window, message_number::destroy, 0, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    windows_.erase(window.value);
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const timer_state& each) { return each.window == window; }),
                  timers_.end());
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(),
                                [&](const window_message& each) { return each.window == window; }),
                 queue_.end());
    progress_.erase(window.value);
    if (foreground_ == window) foreground_ = native_window();
    return true;
}

bool headless_desktop::end_dialog(native_window window, std::intptr_t) {
    bool was_active = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!find(window)) return false;
        was_active = active_ == window;
    }
    // EndDialog hides without a show message and gives the activation away.
    set_visible(window, false);
    if (was_active) activate(native_window());
    return true;
}

bool headless_desktop::is_window(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(window) != nullptr;
}

window_handler* headless_desktop::handler_of(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    return record ? record->handler : nullptr;
}

bool headless_desktop::show_window(native_window window, show_command command) {
    bool visible = false;
    bool minimized = false;
    bool active = false;
    std::string caption;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const window_record* record = find(window);
        if (!record) return false;
        visible = record->state.visible;
        minimized = record->state.minimized;
        active = active_ == window;
        caption = record->state.caption;
    }
    const bool show = command != show_command::hide;
    if (show != visible) deliver(window, message_number::show_window, show ? 1 : 0, 0);
    set_visible(window, show);
    std::string line;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_record* record = find(window);
        if (!record) return true;
        const bool minimize = command == show_command::minimize;
        const bool restore = command == show_command::restore || command == show_command::show_normal;
        if (minimize && !minimized) line = "Window minimised: " + caption;
        if (restore && minimized && visible) line = "Window restored: " + caption;
        if (minimize) record->state.minimized = true;
        if (restore) record->state.minimized = false;
    }
    if (!line.empty()) announce(line);
    switch (command) {
        case show_command::hide:
        case show_command::minimize:
            if (active) activate(native_window());
            break;
        case show_command::show:
        case show_command::show_normal:
        case show_command::restore: activate(window); break;
        case show_command::show_no_activate: break;
    }
    return true;
}

bool headless_desktop::is_visible(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    return record && record->state.visible;
}

bool headless_desktop::is_minimized(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    return record && record->state.minimized;
}

bool headless_desktop::set_foreground(native_window window) {
    if (!is_window(window)) return false;
    activate(window);
    return true;
}

bool headless_desktop::set_active(native_window window) {
    if (!is_window(window)) return false;
    activate(window);
    return true;
}

native_window headless_desktop::foreground_root_owner() { return foreground_window(); }

bool headless_desktop::set_window_position(native_window window, const window_position& position) {
    std::optional<std::pair<std::int32_t, std::int32_t>> resized;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_record* record = find(window);
        if (!record) return false;
        window_state& state = record->state;
        if (position.bounds) {
            const bool size_changed = position.bounds->width() != state.bounds.width() ||
                                      position.bounds->height() != state.bounds.height();
            state.bounds = *position.bounds;
            if (size_changed) {
                const rect frame = frame_for(state.style, state.dpi);
                resized = std::make_pair(std::max(0, state.bounds.width() - (frame.right - frame.left)),
                                         std::max(0, state.bounds.height() - (frame.bottom - frame.top)));
            }
        }
        if (position.order == z_order::top_most) state.top_most = true;
        if (position.order == z_order::not_top_most) state.top_most = false;
    }
    if (position.show) set_visible(window, true);
    if (resized) {
        deliver(window, message_number::size, 0,
                static_cast<std::intptr_t>(make_word_pair(static_cast<std::uint16_t>(resized->first),
                                                          static_cast<std::uint16_t>(resized->second))));
    }
    if (position.activate) activate(window);
    return true;
}

rect headless_desktop::window_rect(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    return record ? record->state.bounds : rect();
}

rect headless_desktop::client_rect(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    if (!record) return rect();
    const rect frame = frame_for(record->state.style, record->state.dpi);
    return rect{0, 0, std::max(0, record->state.bounds.width() - (frame.right - frame.left)),
                std::max(0, record->state.bounds.height() - (frame.bottom - frame.top))};
}

std::uint32_t headless_desktop::dpi_of(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    return record ? record->state.dpi : 96;
}

rect headless_desktop::window_rect_for_client(native_window window, std::int32_t client_width,
                                              std::int32_t client_height, std::uint32_t dpi) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    const rect frame = frame_for(record ? record->state.style : 0, dpi);
    return rect{frame.left, frame.top, client_width + frame.right, client_height + frame.bottom};
}

std::optional<rect> headless_desktop::monitor_work_area(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(window);
    if (!record) return std::nullopt;
    const std::int32_t x = record->state.bounds.left + record->state.bounds.width() / 2;
    const std::int32_t y = record->state.bounds.top + record->state.bounds.height() / 2;
    for (const auto& each : work_areas_)
        if (x >= each.left && x < each.right && y >= each.top && y < each.bottom) return each;
    return work_areas_.front();
}

rect headless_desktop::primary_work_area() {
    std::lock_guard<std::mutex> lock(mutex_);
    return work_areas_.front();
}

bool headless_desktop::add_clip_children_style(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_record* record = find(window);
    if (!record) return false;
    record->state.style |= window_style::clip_children;
    return true;
}

bool headless_desktop::set_window_icons(native_window window, std::uint32_t icon_resource) {
    if (picture_name(icon_resource).empty()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    window_record* record = find(window);
    if (!record) return false;
    record->state.icon_resource = icon_resource;
    return true;
}

bool headless_desktop::allow_taskbar_messages(native_window window) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_record* record = find(window);
    if (!record) return false;
    record->state.taskbar_messages_allowed = true;
    return true;
}

bool headless_desktop::set_dark_title_bar(native_window window, bool dark) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_record* record = find(window);
    if (!record) return false;
    record->state.dark_title_bar = dark;
    return true;
}

bool headless_desktop::redraw(native_window window) { return is_window(window); }
bool headless_desktop::invalidate(native_window window) { return is_window(window); }

bool headless_desktop::send_close(native_window window) {
    return deliver(window, message_number::close, 0, 0).has_value();
}

namespace {

template <class Record>
auto* control_in(Record* record, std::int32_t id) {
    using control_type = std::remove_reference_t<decltype(record->state.controls.front())>;
    control_type* found = nullptr;
    if (record)
        for (auto& each : record->state.controls)
            if (each.from.id == id) found = &each;
    return found;
}

}  // namespace

bool headless_desktop::set_control_text(native_window dialog, std::int32_t id, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control) return false;
    control->text = text;
    return true;
}

std::string headless_desktop::control_text(native_window dialog, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const control_state* control = control_in(find(dialog), id);
    return control ? control->text : std::string();
}

bool headless_desktop::check_button(native_window dialog, std::int32_t id, bool checked) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control) return false;
    control->checked = checked;
    return true;
}

bool headless_desktop::is_button_checked(native_window dialog, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const control_state* control = control_in(find(dialog), id);
    return control && control->checked;
}

bool headless_desktop::check_radio_button(native_window dialog, std::int32_t first, std::int32_t last,
                                          std::int32_t checked) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_record* record = find(dialog);
    if (!record || !control_in(record, checked)) return false;
    for (auto& each : record->state.controls)
        if (each.from.id >= first && each.from.id <= last) each.checked = each.from.id == checked;
    return true;
}

bool headless_desktop::enable_control(native_window dialog, std::int32_t id, bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control) return false;
    control->enabled = enabled;
    return true;
}

bool headless_desktop::is_control_enabled(native_window dialog, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const control_state* control = control_in(find(dialog), id);
    return control && control->enabled;
}

bool headless_desktop::show_control(native_window dialog, std::int32_t id, bool shown) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control) return false;
    control->visible = shown;
    return true;
}

bool headless_desktop::is_control_visible(native_window dialog, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(dialog);
    const control_state* control = control_in(record, id);
    // As IsWindowVisible: the dialog must be visible too.
    return control && control->visible && record->state.visible;
}

bool headless_desktop::set_control_bounds(native_window dialog, std::int32_t id, const rect& bounds) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control) return false;
    control->bounds = bounds;
    return true;
}

rect headless_desktop::control_bounds(native_window dialog, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const control_state* control = control_in(find(dialog), id);
    return control ? control->bounds : rect();
}

bool headless_desktop::set_control_font(native_window dialog, std::int32_t id, font_handle font) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control) return false;
    control->font = font;
    return true;
}

bool headless_desktop::set_control_icon(native_window dialog, std::int32_t id, icon_handle icon) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control) return false;
    control->icon = icon;
    return true;
}

bool headless_desktop::set_marquee(native_window dialog, std::int32_t id, bool running) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control || control->from.kind != control_kind::progress_bar) return false;
    control->marquee = running;
    return true;
}

bool headless_desktop::set_default_id(native_window dialog, std::int32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_record* record = find(dialog);
    if (!record) return false;
    record->state.default_id = id;
    return true;
}

bool headless_desktop::set_default_button_style(native_window dialog, std::int32_t id, bool is_default) {
    std::lock_guard<std::mutex> lock(mutex_);
    control_state* control = control_in(find(dialog), id);
    if (!control) return false;
    control->default_style = is_default;
    return true;
}

std::int32_t headless_desktop::focused_control(native_window dialog) {
    std::lock_guard<std::mutex> lock(mutex_);
    const window_record* record = find(dialog);
    if (!record || active_ != dialog) return 0;
    return record->state.focus;
}

bool headless_desktop::focus_control(native_window dialog, std::int32_t id) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_record* record = find(dialog);
        if (!control_in(record, id)) return false;
        record->state.focus = id;
    }
    activate(dialog);
    return true;
}

bool headless_desktop::focus_window(native_window window) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        window_record* record = find(window);
        if (!record) return false;
        record->state.focus = 0;
    }
    activate(window);
    return true;
}

brush_handle headless_desktop::create_solid_brush(colour colour) {
    std::lock_guard<std::mutex> lock(mutex_);
    next_handle_ += 4;
    brushes_[next_handle_] = colour;
    return brush_handle{next_handle_};
}

void headless_desktop::delete_brush(brush_handle brush) {
    std::lock_guard<std::mutex> lock(mutex_);
    brushes_.erase(brush.value);
}

font_handle headless_desktop::create_font(const std::string& face, std::int32_t points, std::uint32_t dpi,
                                          bool underline) {
    std::lock_guard<std::mutex> lock(mutex_);
    next_handle_ += 4;
    fonts_[next_handle_] = font_made{face, points, dpi, underline};
    return font_handle{next_handle_};
}

void headless_desktop::delete_font(font_handle font) {
    std::lock_guard<std::mutex> lock(mutex_);
    fonts_.erase(font.value);
}

icon_handle headless_desktop::load_icon(std::uint32_t resource, std::int32_t size) {
    if (picture_name(resource).empty() || size <= 0) return icon_handle();
    std::lock_guard<std::mutex> lock(mutex_);
    next_handle_ += 4;
    icon_handles_[next_handle_] = resource;
    return icon_handle{next_handle_};
}

icon_handle headless_desktop::load_error_icon(std::int32_t size) {
    if (size <= 0) return icon_handle();
    std::lock_guard<std::mutex> lock(mutex_);
    next_handle_ += 4;
    icon_handles_[next_handle_] = 0;
    return icon_handle{next_handle_};
}

void headless_desktop::destroy_icon(icon_handle icon) {
    std::lock_guard<std::mutex> lock(mutex_);
    icon_handles_.erase(icon.value);
}

// ---- notification_area_service ----

std::uint32_t headless_desktop::resource_of(icon_handle icon) const {
    const auto found = icon_handles_.find(icon.value);
    return found == icon_handles_.end() ? 0 : found->second;
}

void headless_desktop::apply_icon_change(icon_record& record, const icon_change& change,
                                         std::vector<std::string>& lines) {
    tray_icon_state& state = record.state;
    if (change.callback_message) state.callback_message = *change.callback_message;
    if (change.picture) {
        const std::uint32_t resource =
            change.picture->handle ? resource_of(change.picture->handle) : change.picture->resource;
        if (resource != state.picture_resource || change.picture->handle != state.picture_handle)
            lines.push_back("Tray icon picture: " + picture_name(resource));
        state.picture_resource = resource;
        state.picture_handle = change.picture->handle;
    }
    if (change.tip) {
        const std::string tip = unicode::utf8_from_utf16(cut_utf16(*change.tip, tip_limit));
        if (tip != state.tip) lines.push_back("Tray icon tip: " + tip);
        state.tip = tip;
    }
    if (change.hidden && *change.hidden != state.hidden) {
        state.hidden = *change.hidden;
        lines.push_back(state.hidden ? "Tray icon hidden" : "Tray icon shown");
    }
    if (change.notice) {
        shown_balloon shown;
        shown.icon = state.icon;
        shown.title = unicode::utf8_from_utf16(cut_utf16(change.notice->title, balloon_title_limit));
        shown.text = unicode::utf8_from_utf16(cut_utf16(change.notice->text, balloon_text_limit));
        shown.kind = change.notice->icon;
        shown.no_sound = change.notice->no_sound;
        shown.picture_resource = state.picture_resource;
        balloons_.push_back(shown);
        lines.push_back(balloon_line(shown.title, shown.text));
    }
}

bool headless_desktop::add_icon(const notification_icon& icon, const icon_change& change) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!find(icon.window)) return false;
        if (refused_icon_adds_ > 0) {
            --refused_icon_adds_;
            return false;
        }
        for (const auto& each : icons_)
            if (each->state.icon.window == icon.window && each->state.icon.id == icon.id) return false;
        auto record = std::make_unique<icon_record>();
        record->state.icon = icon;
        lines.push_back("Tray icon added");
        apply_icon_change(*record, change, lines);
        icons_.push_back(std::move(record));
    }
    for (const auto& line : lines) announce(line);
    return true;
}

bool headless_desktop::modify_icon(const notification_icon& icon, const icon_change& change) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        icon_record* record = nullptr;
        for (const auto& each : icons_)
            if (each->state.icon.window == icon.window && each->state.icon.id == icon.id) record = each.get();
        if (!record) return false;
        apply_icon_change(*record, change, lines);
    }
    for (const auto& line : lines) announce(line);
    return true;
}

bool headless_desktop::delete_icon(const notification_icon& icon) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = std::find_if(icons_.begin(), icons_.end(), [&](const std::unique_ptr<icon_record>& each) {
            return each->state.icon.window == icon.window && each->state.icon.id == icon.id;
        });
        if (found == icons_.end()) return false;
        icons_.erase(found);
    }
    announce("Tray icon removed");
    return true;
}

bool headless_desktop::set_icon_version(const notification_icon& icon, std::uint32_t version) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& each : icons_) {
        if (each->state.icon.window == icon.window && each->state.icon.id == icon.id) {
            each->state.version = version;
            return true;
        }
    }
    return false;
}

point headless_desktop::pointer_position() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pointer_;
}

bool headless_desktop::show_popup_menu(native_window owner, const menu& items, point at) {
    std::uint16_t choice = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!find(owner) || items.empty()) return false;
        last_menu_ = shown_menu{owner, items, at};
        ++menus_shown_;
        choice = menu_choice_;
        menu_choice_ = 0;
    }
    announce("Menu: " + describe_menu(items));
    // As the system posts the chosen item to the owner once the menu closes.
    if (choice != 0 && find_menu_command(items, choice))
        post_message(owner, message_number::command, make_word_pair(choice, notification_code::clicked), 0);
    return true;
}

std::unique_ptr<taskbar_progress> headless_desktop::create_taskbar_progress() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refuse_progress_) return nullptr;
    }
    return std::make_unique<progress_record>(*this);
}

std::string headless_desktop::picture_name(std::uint32_t resource) {
    const define_table& ids = program_resource_ids();
    const auto id_of = [&](const char* name) {
        const auto found = ids.find(name);
        return found == ids.end() ? -1 : found->second;
    };
    const std::int64_t value = resource;
    if (value == id_of("IDI_WENDLOW")) return "program icon";
    if (value == id_of("IDI_WENDLOW_NOT_LOGGING")) return "grey outline";
    if (value == id_of("IDI_WENDLOW_ATTENTION")) return "red dot";
    if (value == id_of("IDI_WENDLOW_FOCUS")) return "blue dot";
    return std::string();
}

std::string headless_desktop::describe_menu(const menu& items) {
    std::string line;
    for (const auto& item : items) {
        if (!line.empty()) line += " | ";
        switch (item.type) {
            case menu_item::kind::separator: line += "-"; break;
            case menu_item::kind::command:
                line += item.text;
                if (item.checked) line += " [checked]";
                if (item.greyed) line += " (greyed)";
                break;
            case menu_item::kind::submenu: {
                line += item.text;
                if (item.greyed) line += " (greyed)";
                std::string inner = describe_menu(item.items);
                line += " > [" + inner + "]";
                break;
            }
        }
    }
    return line;
}

}  // namespace platform
}  // namespace wl
