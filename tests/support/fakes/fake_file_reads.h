#pragma once
// Whole-file reads for tests: the system's, except for paths the test has
// made read short (the size the system would give, and fewer bytes), as a
// failing disk or a file that shrinks while it is read does.
//
//     wl::tests::installed<wl::tests::fake_file_reads> reads;
//     reads.read_short("x.wlc", 4096, "first bytes");

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/file_reads.h"
#include "platform/unicode.h"

namespace wl {
namespace tests {

class fake_file_reads : public platform::file_read_service {
public:
    using service = platform::file_read_service;

    platform::whole_file read_whole_file(const wide_string& path) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const std::string text = platform::unicode::utf8_from_utf16(path);
            const auto found = short_reads_.find(text.substr(text.find_last_of("/\\") + 1));
            if (found != short_reads_.end()) return found->second;
        }
        return platform::system_read_whole_file(path);
    }

    // Driver: a file named `file_name` (UTF-8, in any folder) gives `size`
    // and delivers `bytes`.
    void read_short(const std::string& file_name, std::uint64_t size, const std::string& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        platform::whole_file file;
        file.result = platform::whole_file::outcome::read;
        file.size = size;
        file.bytes = bytes;
        short_reads_[file_name] = file;
    }

private:
    std::mutex mutex_;
    std::map<std::string, platform::whole_file> short_reads_;
};

}  // namespace tests
}  // namespace wl
