#include "tracking/logger.h"

#include <iterator>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/gzip.h"
#include "WLCore/wl_utf8.h"
#include "platform/new_files.h"
#include "tracking/uuid.h"

namespace wl {
namespace logger {

namespace {

const char* const write_tag = "[logger::write_csv_string_to_wl_activities_file] ";

// One hour, and 7 days and 1 second, in ticks.
constexpr time_point prune_interval_ticks = 36000000000LL;
constexpr time_point backup_max_age_ticks = 6048010000000LL;

// A name collision is as good as impossible with 122 random bits; the bound
// only keeps a broken random source from looping for ever.
constexpr int max_name_attempts = 8;

// The name the file has while it is written: the uploader takes only
// ".wlg" and ".wlc" files, so it never picks up a half-written one.
const char* const temporary_suffix = ".tmp";

// Aside name of a temporary file that does not hold whole rows.
const char* const damaged_suffix = ".damaged";

bool is_activity_extension(const std::string& extension) { return extension == ".wlc" || extension == ".wlg"; }

// Held while a file is under its temporary name and while stranded ones are
// recovered, so a recovery never takes a file that is still being written.
std::mutex& temporary_files_lock() {
    static std::mutex lock;
    return lock;
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the bytes of a stranded file are a whole activity file.
bool holds_whole_rows(const std::string& bytes, bool gzipped) {
    std::string text = bytes;
    if (gzipped) {
        bool whole = false;
        text = inflate_gzip(bytes, whole);
        if (!whole) return false;
    }
    return ends_with(text, "\r\n");
}

// The whole file, or false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& bytes) {
    filesystem::ifstream file(path, std::ios_base::binary);
    if (!file.is_open()) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

void recover_stranded_file(const std::string& path) {
    const char* const tag = "[logger::recover_stranded_files] ";
    const std::string final_path = path.substr(0, path.size() - std::string(temporary_suffix).size());
    std::string bytes;
    if (!read_whole_file(path, bytes)) {
        debug_log::write(std::string(tag) + "Could not read " + path + "; left for a later try", log_mask::error);
        return;
    }
    const bool whole = holds_whole_rows(bytes, filesystem::file_extension(final_path) == ".wlg");
    const std::string target = whole ? final_path : final_path + damaged_suffix;
    std::error_code error;
    if (!platform::rename_without_replacing(to_wstr(path), to_wstr(target), error)) {
        debug_log::write(std::string(tag) + "Could not rename " + path + " to " + target + ": " + error.message(),
                         log_mask::error);
        return;
    }
    if (whole) {
        debug_log::write(std::string(tag) + "Recovered " + target + " (" + std::to_string(bytes.size()) + " bytes)",
                         log_mask::service | log_mask::warning);
    } else {
        debug_log::write(std::string(tag) + path + " does not hold whole rows; kept aside as " + target,
                         log_mask::error);
    }
}

// Puts rows that could not be written back in front of the pending rows,
// so their order is kept for the next file.
void restore_rows(activities_manager& manager, std::vector<std::string>& rows) {
    std::lock_guard<std::mutex> lock(manager.mutex);
    manager.current_log.insert(manager.current_log.begin(), std::make_move_iterator(rows.begin()),
                               std::make_move_iterator(rows.end()));
}

}  // namespace

void log(activities_manager& manager, const std::string& row) {
    std::size_t pending = 0;
    {
        std::lock_guard<std::mutex> lock(manager.mutex);
        manager.current_log.push_back(row);
        pending = manager.current_log.size();
    }
    if (pending >= full_log_rows) {
        debug_log::write("[logger:log] calling write_currenT_log_to_disk because current_log is full.", log_mask::service);
        write_current_log_to_disk(manager);
    }
}

std::size_t write_current_log_to_disk(activities_manager& manager) {
    std::vector<std::string> rows;
    {
        std::lock_guard<std::mutex> lock(manager.mutex);
        if (manager.current_log.empty()) {
            debug_log::write("[logger:write_current_log_to_disk] Current activity log size is 0. No logs to write.",
                             log_mask::service);
            return 0;
        }
        rows.assign(std::make_move_iterator(manager.current_log.begin()),
                    std::make_move_iterator(manager.current_log.end()));
        manager.current_log.clear();
    }

    std::size_t length = 0;
    for (const std::string& row : rows) length += row.size();
    std::string text;
    text.reserve(length);
    for (const std::string& row : rows) text += row;

    const std::size_t count = rows.size();
    bool written = false;
    try {
        written = write_csv_string_to_wl_activities_file(text);
    } catch (...) {
        restore_rows(manager, rows);
        debug_log::write("[logger:write_current_log_to_disk] The activities folder is not usable; keeping " +
                             std::to_string(count) + " rows for the next write.",
                         log_mask::error);
        throw;
    }
    if (!written) {
        restore_rows(manager, rows);
        debug_log::write("[logger:write_current_log_to_disk] The activity file could not be written; keeping " +
                             std::to_string(count) + " rows for the next write.",
                         log_mask::error);
        return 0;
    }
    return count;
}

bool write_csv_string_to_wl_activities_file(const std::string& text) {
    std::string body;
    std::string extension;
    {
        std::vector<char> buffer(text.size() * 2);
        std::size_t size = buffer.size();
        if (!buffer.empty() && compress_string_gzip(text, buffer.data(), size)) {
            body.assign(buffer.data(), size);
            extension = ".wlg";
        } else {
            body = text;
            extension = ".wlc";
        }
    }

    const std::string folder = activities_folder();
    for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
        const std::string uuid = random_uuid_v4();
        const std::string file_name = uuid + extension;
        const std::string path = folder + "/" + file_name;
        debug_log::write(std::string(write_tag) + "Generated UUID: " + uuid, log_mask::service);
        debug_log::write(std::string(write_tag) + "Activity Filename: " + file_name, log_mask::service);
        debug_log::write(std::string(write_tag) + "Activity Path: " + path, log_mask::service);

        const std::string temporary_path = path + temporary_suffix;
        std::lock_guard<std::mutex> temporary(temporary_files_lock());
        std::error_code error;
        if (!platform::create_synced_file(to_wstr(temporary_path), body, error)) {
            if (error == std::errc::file_exists) continue;
            debug_log::write(std::string(write_tag) + "Could not write " + temporary_path + ": " + error.message(),
                             log_mask::error);
            return false;
        }
        if (!platform::rename_without_replacing(to_wstr(temporary_path), to_wstr(path), error)) {
            const bool taken = error == std::errc::file_exists;
            if (!taken)
                debug_log::write(std::string(write_tag) + "Could not rename " + temporary_path + " to " + path +
                                     ": " + error.message(),
                                 log_mask::error);
            try {
                filesystem::remove_file(temporary_path);
            } catch (const std::exception& failure) {
                debug_log::write(std::string(write_tag) + "Could not remove " + temporary_path + ": " + failure.what(),
                                 log_mask::error);
            }
            if (taken) continue;
            return false;
        }
        return true;
    }
    debug_log::write(std::string(write_tag) + "Every generated file name was taken.", log_mask::error);
    return false;
}

void recover_stranded_files() {
    std::lock_guard<std::mutex> temporary(temporary_files_lock());
    try {
        const std::string folder = activities_folder();
        for (const std::string& path : filesystem::list_directory(folder)) {
            if (!ends_with(path, ".wlg" + std::string(temporary_suffix)) &&
                !ends_with(path, ".wlc" + std::string(temporary_suffix)))
                continue;
            if (!filesystem::is_regular_file(path)) continue;
            recover_stranded_file(path);
        }
    } catch (const std::exception& error) {
        debug_log::write(std::string("[logger::recover_stranded_files] The activities folder is not usable: ") +
                             error.what(),
                         log_mask::error);
    }
}

void prune_backups(activities_manager& manager) {
    debug_log::write("[logger::prune_backups]", log_mask::service);
    const time_point now = current_time();
    {
        std::lock_guard<std::mutex> lock(manager.mutex);
        if (now - manager.last_prune_time < prune_interval_ticks) {
            debug_log::write("[logger::prune_backups] It has been less than 1 hours since last prune, waiting.", log_mask::network);
            return;
        }
        manager.last_prune_time = now;
    }

    const std::string folder = activities_backup_folder();
    for (const std::string& path : filesystem::list_directory(folder)) {
        if (!filesystem::is_regular_file(path)) continue;
        if (!is_activity_extension(filesystem::file_extension(path))) continue;
        const time_point age = now - filesystem::last_write_time(path);
        if (age >= backup_max_age_ticks) {
            debug_log::write("[logger::prune_backups]" + path + "  is older than 7 days, deleting", log_mask::service);
            filesystem::remove_file(path);
        }
    }
}

}  // namespace logger
}  // namespace wl
