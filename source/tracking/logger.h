#pragma once
// The activities logger: collects completed rows and writes them, a batch
// at a time, as activity files in the activities folder, and prunes the
// backup folder the pusher fills.
//
// Activity file: named by a random version-4 UUID (36 lower-case
// characters) with ".wlg" (one gzip member) or ".wlc" (plain text); the
// content is the batch's rows joined in order, no header.

#include <cstddef>
#include <string>

#include "tracking/activities_manager.h"

namespace wl {
namespace logger {

// The number of pending rows at which logger::log writes a file itself.
constexpr std::size_t full_log_rows = 10000;

// Appends the row; writes a file once full_log_rows rows are pending.
void log(activities_manager& manager, const std::string& row);

// Moves every pending row into one new activity file; gives how many rows
// it wrote (0 with none pending). When the file cannot be written the rows
// go back in front of the pending rows for the next write, the failure is
// logged and 0 given; a failure to make the activities folder is also
// passed on to the caller.
std::size_t write_current_log_to_disk(activities_manager& manager);

// Writes one new activity file holding the text (gzip when it compresses,
// else plain). The file appears under its final name only once it is
// complete on disk, and never replaces an existing file. False when it
// could not be written (nothing is left behind then). Throws the
// file-system error when the activities folder cannot be made.
bool write_csv_string_to_wl_activities_file(const std::string& text);

// Activity files that a killed write left under their temporary name
// ("<uuid>.wlg.tmp", "<uuid>.wlc.tmp"). One that reads whole (a ".wlg.tmp"
// one complete gzip member) and holds whole rows (its text ends in CR LF)
// gets its final name, so the next push pass uploads it once. Any other is
// renamed to "<uuid>.wlg.damaged" (".wlc.damaged"), which nothing uploads
// or deletes, and logged. Runs at start and before each push pass; never
// throws (a folder that cannot be listed is logged and left).
void recover_stranded_files();

// Deletes backup files (".wlc", ".wlg") aged 7 days and 1 second or more;
// looks at most once an hour, and always at the first call of a run.
void prune_backups(activities_manager& manager);

}  // namespace logger
}  // namespace wl
