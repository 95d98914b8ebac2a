#pragma once
// The scanner's view of the desktop: what the scanner may ask about the
// window in front, the user and the machine (the virtual operations, all
// UTF-8), and the shared rules on top of them: the browser address of the
// sample through the capture-method chains, the domain and whitelist rules,
// and the window-title unblock rule of focus sessions.
//
// Each operation asks the system anew, unless a scan_snapshot is held:
// while one lives, every operation answers from one look at the window in
// front, taken at the first question of that scan, so the answers of one
// scan agree with each other and the system is asked once.
//
// A grabber belongs to the scanner and is used on the scanning thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace wl {

class config;
class extended_info_grabber_factory;

// The application name of the sample the scanner is recording (the
// executable name without its extension, case kept), published before it
// asks for the address.
void publish_application_name(const std::string& name);
std::string published_application_name();

class common_grabber {
public:
    // A window title holding "Wendlow Unblock: " followed by an address or
    // "all" takes that entry (or every entry) off the running focus
    // session's block list.
    static void unblock_by_window_title(const std::string& title);
};

class grabber : public common_grabber {
public:
    // Takes the settings object (shared) and the factory (owned).
    grabber(config& settings, std::unique_ptr<extended_info_grabber_factory> factory);
    virtual ~grabber();
    grabber(const grabber&) = delete;
    grabber& operator=(const grabber&) = delete;

    // The foreground process id as decimal text; "0" without a window in front.
    virtual std::string active_process_id() = 0;
    // The foreground executable's name through the process query alone.
    virtual std::string active_process_name_wmi() = 0;
    // The foreground executable's base name ("chrome.exe").
    virtual std::string active_process_name() = 0;
    // The foreground executable's full path.
    virtual std::string active_process_path() = 0;
    // The foreground executable's product version, "%d.%d.%d.%d".
    virtual std::string get_file_version() = 0;
    // The foreground window's title.
    virtual std::string active_window_title() = 0;
    // Whether window titles can be read.
    virtual bool has_window_title_access() { return true; }
    virtual std::string user_name() = 0;
    virtual std::string computer_name() = 0;
    virtual std::string computer_manufacturer() = 0;
    virtual std::string computer_system_type() = 0;
    virtual std::string computer_model() = 0;
    virtual std::string os_version() = 0;

    // The address of the current sample (or its placeholder); always holds
    // a text when it returns.
    std::optional<std::string> get_extended_info();
    // The scheme, separator and host of a url (the host alone when the
    // scheme is stripped); an empty url stays empty.
    static std::string get_domain(const std::string& url, bool strip_scheme);
    // Whether an address may be recorded under the whitelist settings.
    bool is_data_whitelisted(const std::string& url) const;

    // Holds one look at the window in front for the operations of one scan.
    class scan_snapshot {
    public:
        explicit scan_snapshot(grabber& owner) : owner_(owner) { owner_.begin_snapshot(); }
        ~scan_snapshot() { owner_.end_snapshot(); }
        scan_snapshot(const scan_snapshot&) = delete;
        scan_snapshot& operator=(const scan_snapshot&) = delete;

    private:
        grabber& owner_;
    };

    config& settings() const { return settings_; }
    extended_info_grabber_factory& factory() const { return *factory_; }

protected:
    // While a snapshot is held: the number of the scan it belongs to
    // (changes with every new outermost snapshot); 0 while none is held.
    std::uint64_t snapshot_scan() const { return snapshot_depth_ > 0 ? snapshot_scan_ : 0; }

private:
    void begin_snapshot();
    void end_snapshot();

    std::unique_ptr<extended_info_grabber_factory> factory_;
    config& settings_;
    int snapshot_depth_ = 0;
    std::uint64_t snapshot_scan_ = 0;
};

}  // namespace wl
