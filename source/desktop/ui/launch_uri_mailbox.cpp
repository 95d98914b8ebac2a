#include "desktop/ui/launch_uri_mailbox.h"

#include <memory>
#include <mutex>
#include <optional>

#include "WLCore/debug_log.h"
#include "desktop/ui/launch_uri_handler.h"
#include "platform/single_instance.h"

namespace wl {

namespace {

struct instance_state {
    std::mutex lock;
    // Set once the mutex was taken in this process: whether another
    // instance held it then.
    std::optional<bool> another_instance;
    std::unique_ptr<platform::launch_mailbox> mailbox;
    std::string name_suffix;
};

instance_state& state() {
    static instance_state instance;
    return instance;
}

void log_error(const std::string& text) { debug_log::write(text, log_mask::error); }

std::string failure_text(const std::string& what, const platform::mailbox_result& result) {
    return what + " Error: " + std::to_string(result.error) + "   - " + result.error_text;
}

// Keeps the mailbox of a successful create or open; logs a failure, after
// which no mailbox is open.
void keep_mailbox(platform::mailbox_result result, const char* failed_to_make, const char* success) {
    close_launch_uri_mailbox();
    if (!result.mailbox) {
        log_error(failure_text(result.failed_step == platform::mailbox_step::map
                                   ? "ERROR: Failed to open memory buffer for Memory Mapped file."
                                   : failed_to_make,
                               result));
        return;
    }
    {
        std::lock_guard<std::mutex> guard(state().lock);
        state().mailbox = std::move(result.mailbox);
    }
    log_error(success);
}

// Writes the URI into the running instance's mailbox.
void hand_over(const std::string& uri) {
    log_error("Writing to Memory File: " + launch_uri_for_log(uri));
    open_launch_uri_mailbox();
    {
        std::lock_guard<std::mutex> guard(state().lock);
        platform::launch_mailbox* mailbox = state().mailbox.get();
        if (mailbox && uri.size() > platform::launch_mailbox::max_text) {
            // Cut, it would be another link than the one the user opened.
            log_error("ERROR: The launch URI is " + std::to_string(uri.size()) +
                      " bytes long; the Memory Mapped file takes at most " +
                      std::to_string(platform::launch_mailbox::max_text) + ". It was not copied.");
        } else if (mailbox) {
            log_error("Copying the following message to Memory Mapped file: " + launch_uri_for_log(uri));
            mailbox->write(uri);
        }
    }
    close_launch_uri_mailbox();
}

}  // namespace

std::string single_instance_mutex_name() {
    std::lock_guard<std::mutex> guard(state().lock);
    return "WendlowMutex" + state().name_suffix;
}

std::string launch_uri_mailbox_name() {
    std::lock_guard<std::mutex> guard(state().lock);
    return "WendFile" + state().name_suffix;
}

bool another_instance_running() {
    const std::string name = single_instance_mutex_name();
    std::lock_guard<std::mutex> guard(state().lock);
    if (!state().another_instance) {
        state().another_instance = platform::current_single_instance().take_named_mutex(name).another_instance;
    }
    return *state().another_instance;
}

bool forward_launch_uri(int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) {
        if (!argv[i] || !is_launch_uri(argv[i])) continue;
        const std::string uri = argv[i];
        if (another_instance_running()) {
            hand_over(uri);
            return true;
        }
        log_error("Wendlow launched with URI parameters: " + launch_uri_for_log(uri));
        handle_wendlow_uri(uri);
    }
    return false;
}

void create_launch_uri_mailbox() {
    keep_mailbox(platform::current_single_instance().create_mailbox(launch_uri_mailbox_name()),
                 "ERROR: Failed to create Memory Mapped File.", "Created Wendlow Memory Mapped File.");
}

void open_launch_uri_mailbox() {
    keep_mailbox(platform::current_single_instance().open_mailbox(launch_uri_mailbox_name()),
                 "ERROR: Failed to open the Memory Mapped File.", "Opened Wendlow Memory Mapped File.");
}

void close_launch_uri_mailbox() {
    std::unique_ptr<platform::launch_mailbox> closing;
    std::lock_guard<std::mutex> guard(state().lock);
    closing = std::move(state().mailbox);
}

bool read_launch_uri_mailbox() {
    try {
        std::string text;
        {
            std::lock_guard<std::mutex> guard(state().lock);
            if (!state().mailbox) return false;
            // Taking a text empties all 2048 bytes at once.
            text = state().mailbox->take();
        }
        if (text.empty()) return false;
        log_error("Clearing the Memory Mapped file.");
        log_error("Wendlow received URI message: " + launch_uri_for_log(text));
        handle_wendlow_uri(text);
        return true;
    } catch (...) {
        // A failed link must not end the loop that reads the next one.
        return true;
    }
}

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {

void set_instance_name_suffix(const std::string& suffix) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().name_suffix = suffix;
}

void forget_single_instance_state() {
    close_launch_uri_mailbox();
    std::lock_guard<std::mutex> guard(state().lock);
    state().another_instance.reset();
}

}  // namespace tests
#endif

}  // namespace wl
