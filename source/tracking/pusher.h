#pragma once
// The push pass: sends what the client has gathered to the web service.
// One pass reports a changed identity and time zone, sends the queued usage
// events, recovers activity files a killed write left under their temporary
// name, writes the pending activity rows to a file, uploads every activity
// file of the activities folder to the account and to each mirrored account,
// backs each uploaded file up or deletes it, and prunes old backups.
//
// The pushing thread runs a pass every push interval and the sign-out runs
// one on the UI thread; a process-wide lock keeps two passes from ever
// running at once (both would upload, move or delete the same files).

#include <memory>
#include <string>

#include "WLCore/noncopyable.h"

namespace wl {

class activities_manager;
class config;

class pusher : public noncopyable {
public:
    pusher(std::shared_ptr<activities_manager> manager, config& settings);
    virtual ~pusher();

    // One push pass. Failures of the web calls and of single files are
    // handled inside; a file-system error of the folders or of listing them
    // leaves the pass.
    void shove();

    // Tells the service the system's time zone when it changed or was not
    // yet accepted during this run. Never throws a web-call exception.
    void post_system_timezone();

    // Uploads one activity file to the account's host, then to each mirrored
    // account. Throws the account upload's failure (a web-call exception, or
    // UnreadableActivityFile) and then tries no mirror; a mirror's failure is
    // logged and skipped.
    void send_log(const std::string& path);

    // Uploads the whole debug log and then starts it afresh. False when the
    // log is empty or the upload failed (the log is kept then). Uses no
    // pusher state.
    static bool send_debug_log();

private:
    // One file of a pass: upload, then back up or delete, then the status.
    // A file that fails any of it stays in the folder for a later pass.
    void push_file(const std::string& path, const std::string& backup_folder);

    std::shared_ptr<activities_manager> activities_;
    config& settings_;

    // What the service was last told of the time zone. Not saved: each run
    // sends the zone at its first pass.
    std::string timezone_name_;
    double timezone_detected_at_ = 0;
    bool timezone_synced_ = false;
};

}  // namespace wl
