#pragma once
// The logging schedule's answers as the UI tick asks them, several times a
// tick: inside the schedule or not, and its next start and stop. They stay
// the same for a whole second (the schedule counts whole seconds), so the
// local calendar is asked each question at most once a second, and again at
// once when the schedule itself changes.

#include <cstdint>
#include <optional>

#include "WLCore/config.h"
#include "WLCore/wl_time.h"

namespace wl {

class schedule_answers {
public:
    bool within(const config& settings);
    std::optional<time_point> next_start(const config& settings);
    std::optional<time_point> next_stop(const config& settings);

private:
    struct asked {
        std::int64_t second = -1;
        bool enabled = false;
        std::int32_t days = 0;
        std::int32_t start = 0;
        std::int32_t stop = 0;
        bool operator==(const asked& other) const {
            return second == other.second && enabled == other.enabled && days == other.days && start == other.start &&
                   stop == other.stop;
        }
    };
    // Forgets the answers when the second or the schedule changed.
    void refresh(const config& settings);

    asked asked_;
    std::optional<bool> within_;
    std::optional<std::optional<time_point>> next_start_;
    std::optional<std::optional<time_point>> next_stop_;
};

}  // namespace wl
