#include "tracking/windows_grabber.h"

#include <utility>

#include "WLCore/config.h"
#include "WLCore/debug_log.h"
#include "WLCore/text.h"
#include "tracking/extended_info_grabber_factory.h"

namespace wl {
namespace {

std::uint32_t mask_of(platform::foreground_note::kind_type kind) {
    switch (kind) {
    case platform::foreground_note::error: return log_mask::error;
    case platform::foreground_note::warning: return log_mask::warning;
    case platform::foreground_note::debug: return log_mask::debug;
    case platform::foreground_note::detail: return log_mask::user_4;
    }
    return log_mask::debug;
}

void write_notes(const platform::foreground_notes& notes) {
    for (const platform::foreground_note& note : notes) debug_log::write(note.text, mask_of(note.kind));
}

// The window hosts of packaged applications and of the Android subsystem.
// Asked at every scan: names of other lengths cost no copy.
bool is_window_host(const std::string& name) {
    static constexpr char frame_host[] = "applicationframehost.exe";
    static constexpr char android_host[] = "wsahost.exe";
    if (name.size() != sizeof frame_host - 1 && name.size() != sizeof android_host - 1) return false;
    const std::string lowered = ascii_lower(name);
    return lowered == frame_host || lowered == android_host;
}

}  // namespace

windows_grabber::windows_grabber() : windows_grabber(config::instance()) {}

windows_grabber::windows_grabber(config& settings)
    : windows_grabber(settings, std::make_unique<windows_extended_info_grabber_factory>(settings)) {}

windows_grabber::windows_grabber(config& settings, std::unique_ptr<extended_info_grabber_factory> factory)
    : grabber(settings, std::move(factory)), service_(platform::current_foreground_window()) {
    write_notes(service_.grabber_started());
    debug_log::write("[windows_grabber]ctor", log_mask::lifetime);
}

windows_grabber::~windows_grabber() {
    debug_log::write("[windows_grabber]dtor", log_mask::lifetime);
    write_notes(service_.grabber_ended());
}

void windows_grabber::follow_window_host(platform::foreground_sample& sample) {
    if (!is_window_host(sample.process_name)) return;
    // A window host (of packaged applications, of the Android subsystem)
    // shows another process's content: the last window below it that
    // belongs to another process names the process in front.
    std::uint32_t content = sample.process_id;
    for (const std::uint32_t process : service_.descendant_processes(sample.window))
        if (process != sample.process_id) content = process;
    if (content == sample.process_id) return;
    platform::process_files files = service_.files_of_process(content);
    sample.process_id = content;
    sample.process_name = std::move(files.name);
    sample.process_path = std::move(files.path);
    sample.notes.insert(sample.notes.end(), files.notes.begin(), files.notes.end());
}

const platform::foreground_sample& windows_grabber::sample() {
    const std::uint64_t scan = snapshot_scan();
    if (scan != 0 && scan == sample_scan_) return sample_;
    sample_ = service_.sample();
    follow_window_host(sample_);
    sample_scan_ = scan;
    write_notes(sample_.notes);
    sample_.notes.clear();
    return sample_;
}

std::string windows_grabber::active_process_id() { return std::to_string(sample().process_id); }

std::string windows_grabber::active_process_name_wmi() {
    platform::noted_text name = service_.process_by_query(sample().process_id, false);
    write_notes(name.notes);
    return name.text;
}

std::string windows_grabber::active_process_name() {
    const std::string name = sample().process_name;
    if (!is_blank(name)) return name;
    return active_process_name_wmi();
}

std::string windows_grabber::active_process_path() { return sample().process_path; }

std::string windows_grabber::get_file_version() {
    const std::string path = active_process_path();
    const std::string version = path.empty() ? std::string() : service_.product_version(path);
    return version.empty() ? std::string("2.0.0.0") : version;
}

std::string windows_grabber::active_window_title() { return sample().window_title; }

std::string windows_grabber::user_name() {
    platform::noted_text name = service_.user_name();
    write_notes(name.notes);
    return name.text;
}

std::string windows_grabber::computer_name() { return service_.computer_name(); }

std::string windows_grabber::machine_text(platform::machine_fact fact, const char* fallback) {
    platform::noted_text value = service_.machine(fact);
    write_notes(value.notes);
    return is_blank(value.text) ? std::string(fallback) : value.text;
}

std::string windows_grabber::computer_manufacturer() {
    return machine_text(platform::machine_fact::manufacturer, "Windows Computer");
}

std::string windows_grabber::computer_system_type() {
    return machine_text(platform::machine_fact::system_type, "Windows OS");
}

std::string windows_grabber::computer_model() { return machine_text(platform::machine_fact::model, "Desktop Client"); }

std::string windows_grabber::os_version() { return machine_text(platform::machine_fact::os_version, "Windows"); }

}  // namespace wl
