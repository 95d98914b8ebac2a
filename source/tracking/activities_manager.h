#pragma once
// The pending CSV rows of completed activity records, shared by the daemon,
// the scanner and the pusher. The logger operations (logger.h) work on it.

#include <deque>
#include <mutex>
#include <string>

#include "WLCore/noncopyable.h"
#include "WLCore/wl_time.h"

namespace wl {

class activities_manager : public noncopyable {
public:
    activities_manager() = default;

    // Pending rows, oldest first; each ends in CR LF. Guarded by mutex.
    std::deque<std::string> current_log;
    // Guards current_log and last_prune_time.
    std::mutex mutex;
    // When logger::prune_backups last looked at the backup folder.
    time_point last_prune_time = 0;

    // Number of pending rows, read under the mutex.
    std::size_t pending_rows();
};

}  // namespace wl
