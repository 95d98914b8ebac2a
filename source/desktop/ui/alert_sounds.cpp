#include "WLCore/config.h"
#include "desktop/ui/desktop_ui.h"

namespace wl {

namespace {

struct sound_rule {
    const char* fragment;
    const char* file;
};

// The first row whose fragment the text holds gives the sound.
constexpr sound_rule sound_rules[] = {
    {"Your Focus Work goal today is", "Morning_Forecast.wav"},
    {"How was your", "End_Of_Day_Report.wav"},
    {"Time to refocus!", "Distracted.wav"},
    {"You have a meeting at", "Meeting_Soon.wav"},
    {"You hit your ", "Focus_Goal_Hit.wav"},
    {"Starting Automatic Focus Session", "Focus_Session_Start.wav"},
    {"Focus session started", "Focus_Session_Start.wav"},
    {"Focus session ended", "End_Of_Session_Report.wav"},
    {"Almost there! Here's an inspirational thought", "New_Feature_End_Of_Day_Encouragement.wav"},
    {"Is it time to take a break?", "Balance_Alert.wav"},
    {"on work during your downtime", "Balance_Alert.wav"},
    {"Time flies. Good thing", "Balance_Alert.wav"},
    {"You're in a Focus Zone!", "Focus_Zone.wav"},
    {"unpaused", "Unpause.wav"},
    {"Wendlow will now pause", "Pause.wav"},
};

}  // namespace

std::string alert_sound_for(const std::string& text) {
    if (!config::instance().get_ui_sounds_on()) return std::string();
    for (const sound_rule& rule : sound_rules) {
        if (text.find(rule.fragment) != std::string::npos) return rule.file;
    }
    return "Balance_Alert.wav";
}

}  // namespace wl
