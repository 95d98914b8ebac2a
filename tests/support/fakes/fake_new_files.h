#pragma once
// The new-file service for tests: does what the system's does and records
// each call, so a test can see that a file was written synced and renamed
// durably.
//
//     wl::tests::installed<wl::tests::fake_new_files> files;
//     ... save ...
//     files.calls();   // {"create <path>", "replace <from> <to>"}

#include <mutex>
#include <string>
#include <vector>

#include "platform/new_files.h"
#include "platform/unicode.h"

namespace wl {
namespace tests {

class fake_new_files : public platform::new_files_service {
public:
    using service = platform::new_files_service;

    bool create_synced_file(const wide_string& path, const std::string& bytes,
                            std::error_code& error) override {
        record("create " + text(path));
        if (refused(refused_creates_, error)) return false;
        return platform::system_create_synced_file(path, bytes, error);
    }
    bool rename_without_replacing(const wide_string& from, const wide_string& to,
                                  std::error_code& error) override {
        record("rename " + text(from) + " " + text(to));
        return platform::system_rename_without_replacing(from, to, error);
    }
    bool replace_synced(const wide_string& from, const wide_string& to,
                        std::error_code& error) override {
        record("replace " + text(from) + " " + text(to));
        if (refused(refused_replaces_, error)) return false;
        return platform::system_replace_synced(from, to, error);
    }

    // Driver: from now on every create (replace) fails with this error, as
    // a full or read-only disk makes it fail; an empty code: none fails.
    void refuse_creates(std::error_code error) {
        std::lock_guard<std::mutex> lock(mutex_);
        refused_creates_ = error;
    }
    void refuse_replaces(std::error_code error) {
        std::lock_guard<std::mutex> lock(mutex_);
        refused_replaces_ = error;
    }

    // Each call so far, in order: "create <path>", "rename <from> <to>",
    // "replace <from> <to>" (UTF-8 paths).
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    static std::string text(const wide_string& path) { return platform::unicode::utf8_from_utf16(path); }
    bool refused(const std::error_code& refusal, std::error_code& error) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!refusal) return false;
        error = refusal;
        return true;
    }
    void record(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::error_code refused_creates_;
    std::error_code refused_replaces_;
};

}  // namespace tests
}  // namespace wl
