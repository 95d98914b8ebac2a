#pragma once
// The client's icon in the notification area: added once the Assistant
// window (its owner) exists, its picture and tip, and the balloons of the
// alerts. Each operation logs its tag line (0x40) and its failure lines
// (0x2) and reports success; nothing here retries (the shell's retry timer
// and the taskbar's restart do). UI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/native_window.h"
#include "platform/notification_area.h"

namespace wl {

// The callback message of the icon; its pointer events arrive at the owner
// window with it.
constexpr std::uint32_t WM_TRAY_CALLBACK = 42060;

// The icon resource each tray state shows (resources/resource_ids.h): the
// program icon, its grey outline when not logging, a red dot for an error
// or news in the feed, a blue dot while a focus session or timer runs.
std::uint32_t tray_picture_for_state(std::int32_t state);

class windows_system_tray {
public:
    static constexpr std::uint32_t icon_identifier = 102;

    // Plays a sound file of the alerts (the shell's play_alert_sound).
    using sound_player = std::function<void(const std::string& file)>;

    // Remembers the owner and the module; adds nothing yet.
    void create(platform::native_window owner, std::uintptr_t program_module, sound_player play);

    // Adds the icon (callback message only), then shows the program icon,
    // the tip and clears the hidden state. False while it is installed.
    bool add_icon(const std::string& tooltip);
    bool set_hicon(platform::icon_handle icon);
    bool set_icon(std::uint32_t resource);
    bool show_icon();
    // Cut to 127 UTF-16 units by the notification area.
    bool set_tooltip(const std::string& text);
    // The alert as a balloon with the program icon and its sound (none for
    // the unpause notice). The notification area's own picture becomes the
    // program icon until the next set_icon.
    bool show_balloon(const std::string& text, const std::string& title);
    // Hides and deletes the icon when it is installed.
    void remove_icon();

    // The taskbar restarted and took every icon with it.
    void forget_installed() { installed_ = false; }

    bool installed() const { return installed_; }
    std::uint32_t icon_id() const { return icon_id_; }
    platform::notification_icon icon() const { return platform::notification_icon{window_, id_}; }

private:
    bool change(const platform::icon_change& change, const char* tag, const char* failure);

    bool installed_ = false;
    platform::native_window window_;
    std::uint32_t id_ = icon_identifier;
    std::uint32_t icon_id_ = 0;
    std::uintptr_t module_ = 0;
    sound_player play_;
};

}  // namespace wl
