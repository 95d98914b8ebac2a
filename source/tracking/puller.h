#pragma once
// The pull side of the service client: brings the service's side of the
// account to the client. It uploads a pending local Strict Focus change,
// merges the server-held settings, replaces the browser-support table, pulls
// the server's message codes and acts on each (alerts, settings, updates,
// block lists, the Assistant feed and web notifications), and queues what is
// meant for the user or the Assistant page as UI events.
//
// The pulling thread runs pull_cycle once per pull interval; the sign-in
// runs pull_config and the Assistant bridge pull_and_queue_user_global_state
// on other threads. The puller holds no lock: what those two touch is the
// settings object (under its own lock) and the UI event queue.
//
// Every operation catches the web-call failures of its own calls and logs
// them; any other exception (settings, files, the UI queue) leaves it.

#include <cstdint>

#include "WLCore/noncopyable.h"
#include "WLCore/wl_dynamic_structure.h"
#include "WLCore/wl_time.h"

namespace wl {

class config;

class puller : public noncopyable {
public:
    // The browser-support table is pulled again once this much time (6 hours
    // and 1 second) has passed since the last pull.
    static constexpr duration browser_support_interval = 216010000000;

    // What the pulling thread carries from one cycle to the next.
    struct cycle_state {
        bool initial_config_pulled = false;
        time_point last_browser_support_pull = 0;  // 0: never in this run
    };

    explicit puller(config& settings);
    virtual ~puller();

    // One pull cycle of the pulling thread. When the sign-in is confirmed
    // (config::is_activated): the Strict Focus upload, the settings on the
    // first such cycle of the run, the browser-support table when its
    // interval has passed, then the messages. False when the sign-in is not
    // confirmed (nothing was pulled).
    bool pull_cycle(cycle_state& state);

    // One messages pull: the user global state is queued first, then each
    // message code is acted on in the reply's order.
    void pull_messages();
    // Pulls the server-held settings and merges them in; a pending local
    // Strict Focus change wins over the server's value.
    void pull_config();
    // Sends a pending local Strict Focus change.
    void upload_strict_focus();
    // Queues every alert of the service as a UI event.
    void pull_alerts();
    // Replaces the browser-support table: the local override file's when it
    // gives one, else the service's; the built-in one when the pull fails.
    void update_browser_support();
    // Tells the Assistant page that its feed changed.
    void update_assistant_feed();
    // Pulls the user global state and queues it for the UI thread.
    void pull_and_queue_user_global_state();
    // Queues the unread web notifications newer than any seen in this run;
    // the first successful pull only notes the newest id.
    void pull_and_alert_unread_web_notifications();
    // Fills the idle-activity list with its defaults when it is empty.
    void update_idle_activity_list();

    // The highest web-notification id seen (0: no notification pull has
    // succeeded in this run).
    std::uint64_t newest_notification_id() const { return newest_notification_id_; }

private:
    // Acts on one message code.
    void handle_message(std::int32_t code);
    // The local override file's table for this system (its member "1"; Nil
    // when it has none). False when the file gives nothing to use: missing,
    // empty, not JSON, not an object, or a member "1" that is no table.
    bool read_browser_support_override(DynamicStructure& table);

    config& settings_;
    std::uint64_t newest_notification_id_ = 0;
};

}  // namespace wl
