#pragma once
// Puts the process in a given time zone for one test and restores the
// system's zone afterwards: the fake calendar, installed.

#include "support/fakes/fake_calendar.h"
#include "support/installed.h"

namespace wl {
namespace tests {

using time_zone_guard = installed<fake_calendar>;

}  // namespace tests
}  // namespace wl
