#pragma once
// The shell's services for tests: nothing is opened, shown or played; each
// request is recorded, message boxes are answered as the test says, and the
// clipboard keeps its text.
//
//     wl::tests::installed<wl::tests::fake_shell> shell;
//     shell.answer_confirm_boxes({false});          // the next confirm box: Cancel
//     shell.set_attempt_results({2, 42});           // first try fails, second opens
//     ... shell.opened(), shell.boxes(), shell.clipboard(), shell.sounds()

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace wl {
namespace tests {

class fake_shell : public platform::shell_service {
public:
    using service = platform::shell_service;

    struct shown_box {
        bool confirm = false;
        std::string text;
        std::string caption;
        bool answer = true;  // OK
    };

    platform::open_report open_address(const std::string& address) override {
        platform::open_report report;
        std::lock_guard<std::mutex> lock(mutex_);
        requested_.push_back(address);
        // The same rule as the real back ends: the shell never sees the rest.
        if (!platform::is_openable_web_address(address)) {
            report.refused = true;
            return report;
        }
        report.com_initialized = com_result_ >= 0;
        report.com_result = com_result_;
        for (std::size_t at = 0; at < 5; ++at) {
            const std::intptr_t result = at < results_.size() ? results_[at] : 42;
            report.attempts.push_back(platform::open_attempt{platform::open_attempt_names[at], result,
                                                             result > 32 ? std::string() : failure_text_});
            if (result > 32) {
                opened_.push_back(address);
                break;
            }
        }
        return report;
    }

    bool open_folder(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        folders_.push_back(path);
        return true;
    }

    void show_message_box(const std::string& text, const std::string& caption) override {
        std::lock_guard<std::mutex> lock(mutex_);
        boxes_.push_back(shown_box{false, text, caption, true});
    }

    bool show_confirm_box(const std::string& text, const std::string& caption) override {
        std::lock_guard<std::mutex> lock(mutex_);
        bool answer = true;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        }
        boxes_.push_back(shown_box{true, text, caption, answer});
        return answer;
    }

    bool set_clipboard_text(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refuse_clipboard_) return false;
        clipboard_ = text;
        return true;
    }

    std::optional<std::string> clipboard_text() override {
        std::lock_guard<std::mutex> lock(mutex_);
        return clipboard_;
    }

    bool play_sound_file(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        sounds_.push_back(path);
        return true;
    }

    // Driver: the results of the shell-execute attempts, in order (a missing
    // one opens); each failure gets `failure_text` as its error text.
    void set_attempt_results(std::vector<std::intptr_t> results, std::string failure_text = "Access is denied.") {
        std::lock_guard<std::mutex> lock(mutex_);
        results_ = std::move(results);
        failure_text_ = std::move(failure_text);
    }
    // Driver: CoInitializeEx's result (negative: it failed).
    void set_com_result(std::int32_t result) {
        std::lock_guard<std::mutex> lock(mutex_);
        com_result_ = result;
    }
    // Driver: the answers of the next confirm boxes (true: OK); OK after them.
    void answer_confirm_boxes(std::vector<bool> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.assign(answers.begin(), answers.end());
    }
    void refuse_clipboard(bool refuse) {
        std::lock_guard<std::mutex> lock(mutex_);
        refuse_clipboard_ = refuse;
    }

    // Driver: what was asked and done.
    std::vector<std::string> requested() const { return locked_copy(requested_); }
    std::vector<std::string> opened() const { return locked_copy(opened_); }
    std::vector<std::string> folders() const { return locked_copy(folders_); }
    std::vector<std::string> sounds() const { return locked_copy(sounds_); }
    std::vector<shown_box> boxes() const { return locked_copy(boxes_); }
    std::optional<std::string> clipboard() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return clipboard_;
    }

private:
    template <class Value>
    Value locked_copy(const Value& value) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    std::vector<std::intptr_t> results_;
    std::string failure_text_ = "Access is denied.";
    std::int32_t com_result_ = 0;
    std::deque<bool> answers_;
    bool refuse_clipboard_ = false;
    std::vector<std::string> requested_;
    std::vector<std::string> opened_;
    std::vector<std::string> folders_;
    std::vector<std::string> sounds_;
    std::vector<shown_box> boxes_;
    std::optional<std::string> clipboard_;
};

}  // namespace tests
}  // namespace wl
