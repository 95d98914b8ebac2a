#include "WLCore/debug_log.h"

#include <memory>
#include <mutex>

#include "WLCore/filesystem.h"
#include "WLCore/folders.h"
#include "WLCore/wl_time.h"

namespace wl {

std::atomic<bool> self_test_running{false};

namespace {

constexpr std::uint32_t default_level = log_mask::error;
constexpr std::uint32_t always_written = log_mask::always;
constexpr std::streamoff restart_size = 10485760;  // 0xA00000, 10 MiB

struct log_state {
    std::recursive_mutex lock;
    std::atomic<bool> opened{false};
    std::string path;
    std::unique_ptr<filesystem::ofstream> stream;
};

// Never destroyed: threads and static destructors may log until the very end,
// and every line is already flushed.
log_state& state() {
    static log_state* instance = new log_state;
    return *instance;
}

std::atomic<debug_log::level_reader> installed_reader{nullptr};

// A stream that cannot be written is opened again for appending: what the
// file already holds is kept, only the size limit and restart() empty it.
void make_usable(log_state& log) {
    if (log.stream && log.stream->is_open() && log.stream->good()) return;
    log.stream = std::make_unique<filesystem::ofstream>(log.path, std::ios_base::app | std::ios_base::binary);
}

// The file's real size: a freshly opened appending stream reports position
// 0 until its first write, so the position is taken at the end. -1 when the
// stream is unusable.
std::streamoff file_size(log_state& log) {
    if (!log.stream || !log.stream->is_open()) return -1;
    log.stream->seekp(0, std::ios_base::end);
    return log.stream->tellp();
}

void restart_locked(log_state& log) {
    if (log.stream) log.stream->close();
    log.stream = std::make_unique<filesystem::ofstream>(log.path, std::ios_base::trunc | std::ios_base::binary);
}

}  // namespace

void debug_log::set_level_reader(level_reader reader) { installed_reader.store(reader); }

std::uint32_t debug_log::level() {
    const level_reader reader = installed_reader.load();
    return reader ? reader() : default_level;
}

void debug_log::open() {
    log_state& log = state();
    std::lock_guard<std::recursive_mutex> guard(log.lock);
    if (log.opened) return;
    log.path = debug_log_path();
    log.stream = std::make_unique<filesystem::ofstream>(log.path, std::ios_base::app | std::ios_base::binary);
    try {
        filesystem::ensure_directory(data_folder() + "/log");
    } catch (const std::exception&) {
        // Nowhere to report it: the lines are lost until the folder exists.
    }
    log.opened = true;
}

bool debug_log::writes(std::uint32_t mask) {
    if (self_test_running.load()) return false;
    if (!state().opened.load()) return false;
    return (mask & always_written) != 0 || (mask & level()) != 0;
}

void debug_log::write(const std::string& text, std::uint32_t mask) {
    if (!writes(mask)) return;
    log_state& log = state();

    std::lock_guard<std::recursive_mutex> guard(log.lock);
    try {
        make_usable(log);
        const std::streamoff size = file_size(log);
        if (size > restart_size) restart_locked(log);
        if (!log.stream->is_open()) return;
        std::string line = time_to_iso_string(current_time());
        line += ':';
        line += std::to_string(mask);
        line += ':';
        line += text;
        line += '\n';
        log.stream->write(line.data(), static_cast<std::streamsize>(line.size()));
        log.stream->flush();
    } catch (const std::exception&) {
        // A lost line is never reported; the next line tries again.
    }
}

std::string debug_log::read_all() {
    log_state& log = state();
    std::lock_guard<std::recursive_mutex> guard(log.lock);
    filesystem::fstream file(log.opened ? log.path : debug_log_path());
    if (!file.is_open()) return std::string();
    file.seekg(0, std::ios_base::end);
    const std::streamoff size = file.tellg();
    if (size <= 0) return std::string();
    file.seekg(0, std::ios_base::beg);
    std::string contents(static_cast<std::size_t>(size), '\0');
    file.read(&contents[0], size);
    contents.resize(static_cast<std::size_t>(file.gcount()));
    return contents;
}

void debug_log::restart() {
    log_state& log = state();
    std::lock_guard<std::recursive_mutex> guard(log.lock);
    if (!log.opened) {
        // Not open: empty the file and keep no stream on it.
        filesystem::ofstream(debug_log_path(), std::ios_base::trunc | std::ios_base::binary);
        return;
    }
    restart_locked(log);
}

#ifdef WENDLOW_TEST_SEAMS
void debug_log::close() {
    log_state& log = state();
    std::lock_guard<std::recursive_mutex> guard(log.lock);
    log.stream.reset();
    log.path.clear();
    log.opened = false;
}
#endif

}  // namespace wl
