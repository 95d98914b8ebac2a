// The shell on Linux is a headless stand-in: it shows nothing itself but
// prints what a user would see, through the console service, and keeps the
// clipboard's text for the process.
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/console.h"
#include "platform/printable_text.h"
#include "platform/shell.h"

namespace wl {
namespace platform {
namespace {

class linux_shell : public shell_service {
public:
    open_report open_address(const std::string& address) override {
        open_report report;
        if (!is_openable_web_address(address)) {
            report.refused = true;
            current_console().write_line("Not opened (not a web address): " + address);
            return report;
        }
        report.com_initialized = true;
        report.attempts.push_back(open_attempt{"printed for the user", 42, std::string()});
        current_console().write_line("Open in the browser: " + address);
        return report;
    }

    bool open_folder(const std::string& path) override {
        current_console().write_line("Open the folder: " + path);
        return true;
    }

    void show_message_box(const std::string& text, const std::string& caption) override {
        current_console().write_line("Message box: " + with_caption(text, caption) + " [OK]");
    }

    bool show_confirm_box(const std::string& text, const std::string& caption) override {
        // Nobody can press a button here: what the box asks (switching to
        // the account of a link any web page can offer) is refused unless the
        // one who started the program said yes beforehand.
        const char* answer = std::getenv("WENDLOW_CONFIRM_ANSWER");
        const bool ok = answer && std::string(answer) == "ok";
        current_console().write_line("Confirm box: " + with_caption(text, caption) + (ok ? " [OK]" : " [Cancel]"));
        return ok;
    }

    bool set_clipboard_text(const std::string& text) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            clipboard_ = text;
        }
        current_console().write_line("Copied to the clipboard: " + std::to_string(text.size()) + " bytes");
        return true;
    }

    std::optional<std::string> clipboard_text() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return clipboard_;
    }

    bool play_sound_file(const std::string& path) override {
        current_console().write_line("Sound: " + path);
        return true;
    }

private:
    // A box's texts may come from the service.
    static std::string with_caption(const std::string& text, const std::string& caption) {
        return printable_text(caption.empty() ? text : caption + ": " + text);
    }

    std::mutex mutex_;
    std::optional<std::string> clipboard_;
};

}  // namespace

shell_service& system_shell() {
    static linux_shell instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
