#pragma once
// The calendar for tests: the run-time's own conversions with the process
// put in a POSIX-style zone ("UTC0", "EST5EDT", "CET-1CEST") while the fake
// is installed, and the system's zone again afterwards. A test can also make
// the run-time refuse every conversion, as it does for dates it cannot hold.
//
//     wl::tests::installed<wl::tests::fake_calendar> zone("EST5EDT");

#include <atomic>
#include <string>

#include "platform/calendar.h"
#include "platform/calendar_system.h"

namespace wl {
namespace tests {

class fake_calendar : public platform::calendar_service {
public:
    using service = platform::calendar_service;

    explicit fake_calendar(const std::string& zone) { platform::system_calendar::set_zone(zone.c_str()); }
    ~fake_calendar() override { platform::system_calendar::set_zone(nullptr); }
    fake_calendar(const fake_calendar&) = delete;
    fake_calendar& operator=(const fake_calendar&) = delete;

    bool local_from_seconds(std::int64_t seconds, std::tm& out, int& error) override {
        if (refused(error)) return false;
        return platform::system_calendar::local_from_seconds(seconds, out, error);
    }
    bool utc_from_seconds(std::int64_t seconds, std::tm& out, int& error) override {
        if (refused(error)) return false;
        return platform::system_calendar::utc_from_seconds(seconds, out, error);
    }
    std::int64_t local_to_seconds(std::tm& record) override {
        int error = 0;
        return refused(error) ? -1 : platform::system_calendar::local_to_seconds(record);
    }
    std::int64_t utc_to_seconds(std::tm& record) override {
        int error = 0;
        return refused(error) ? -1 : platform::system_calendar::utc_to_seconds(record);
    }

    // Driver: every conversion from now on refuses with this errno-style
    // code (0: none refuses).
    void refuse_with(int error) { refusal_.store(error); }

private:
    bool refused(int& error) const {
        const int code = refusal_.load();
        if (code == 0) return false;
        error = code;
        return true;
    }

    std::atomic<int> refusal_{0};
};

}  // namespace tests
}  // namespace wl
