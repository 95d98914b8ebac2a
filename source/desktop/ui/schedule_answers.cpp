#include "desktop/ui/schedule_answers.h"

namespace wl {

void schedule_answers::refresh(const config& settings) {
    asked now;
    now.second = whole_seconds(current_time());
    now.enabled = settings.get_logging_schedule_enabled();
    now.days = settings.get_logging_scheduled_days();
    now.start = settings.get_logging_scheduled_start_hour();
    now.stop = settings.get_logging_scheduled_stop_hour();
    if (now == asked_) return;
    asked_ = now;
    within_.reset();
    next_start_.reset();
    next_stop_.reset();
}

bool schedule_answers::within(const config& settings) {
    refresh(settings);
    if (!within_) within_ = settings.is_within_logging_schedule();
    return *within_;
}

std::optional<time_point> schedule_answers::next_start(const config& settings) {
    refresh(settings);
    if (!next_start_) next_start_ = settings.next_logging_schedule_time(asked_.start);
    return *next_start_;
}

std::optional<time_point> schedule_answers::next_stop(const config& settings) {
    refresh(settings);
    if (!next_stop_) next_stop_ = settings.next_logging_schedule_time(asked_.stop);
    return *next_stop_;
}

}  // namespace wl
