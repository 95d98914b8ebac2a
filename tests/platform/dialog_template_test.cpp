// The dialog templates that the Windows program is built with, read back as
// the headless desktop reads them: the troubleshooting dialog's controls,
// texts and places; the Assistant window's hidden panel; and the reader's
// refusal of what it does not know.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialog_template.h"
#include "resources/resource_ids.h"

namespace wl {
namespace platform {
namespace {

struct expected_control {
    std::int32_t id;
    control_kind kind;
    const char* text;
    std::int32_t x, y, width, height;
};

TEST(DialogTemplateTest, TroubleshootingDialogHasEveryControlWithItsTextAndPlaceInOrder) {
    const dialog_template* dialog = find_program_dialog(IDD_TROUBLESHOOTING);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption, "Wendlow Troubleshooting");
    EXPECT_EQ(dialog->width, 317);
    EXPECT_EQ(dialog->height, 424);
    EXPECT_EQ(dialog->font_points, 8);
    EXPECT_EQ(dialog->font_face, "MS Shell Dlg");
    // A centred pop-up with caption, system menu and modal frame, created hidden.
    EXPECT_TRUE(dialog->style & window_style::popup);
    EXPECT_EQ(dialog->style & window_style::caption, window_style::caption);
    EXPECT_TRUE(dialog->style & window_style::system_menu);
    EXPECT_TRUE(dialog->style & window_style::dialog_center);
    EXPECT_TRUE(dialog->style & 0x80u);  // DS_MODALFRAME
    EXPECT_FALSE(dialog->style & window_style::visible);

    const std::vector<expected_control> expected = {
        {1215, control_kind::push_button, "Contact Support", 230, 6, 80, 14},
        {1223, control_kind::static_text, "Customer Support Information:", 7, 8, 163, 9},
        {1009, control_kind::edit, "", 7, 25, 303, 82},
        {1041, control_kind::push_button, "Send Debug Log", 7, 112, 78, 14},
        {1015, control_kind::push_button, "Open Config Directory", 120, 112, 84, 14},
        {1039, control_kind::push_button, "Copy to Clipboard", 232, 112, 78, 14},
        {-1, control_kind::group_box, "System Tray Icon", 7, 130, 302, 46},
        {-1, control_kind::static_text, "When I click the icon:", 16, 141, 100, 8},
        {1232, control_kind::radio_button, "Open the Assistant (right-click opens the menu)", 16, 152, 280, 10},
        {1233, control_kind::radio_button, "Open the menu (right-click opens the Assistant)", 16, 163, 280, 10},
        {-1, control_kind::group_box, "Debug Logging Options", 7, 181, 302, 56},
        {1063, control_kind::check_box, "Errors (Default)", 16, 191, 66, 10},
        {1064, control_kind::check_box, "Warnings", 16, 202, 46, 10},
        {1057, control_kind::check_box, "Debug Statements", 16, 213, 75, 10},
        {1058, control_kind::check_box, "User Interface", 16, 224, 63, 10},
        {1056, control_kind::check_box, "Scan Information", 108, 191, 71, 10},
        {1059, control_kind::check_box, "Network", 108, 202, 43, 10},
        {1060, control_kind::check_box, "Service", 108, 213, 39, 10},
        {1062, control_kind::check_box, "URL Capturing", 108, 224, 62, 10},
        {1066, control_kind::check_box, "User 1", 201, 191, 37, 10},
        {1067, control_kind::check_box, "User 2", 201, 202, 37, 10},
        {1068, control_kind::check_box, "User 3", 201, 213, 37, 10},
        {1069, control_kind::check_box, "User 4", 201, 224, 37, 10},
        {1065, control_kind::check_box, "C/DTOR", 256, 191, 42, 10},
        {-1, control_kind::static_text, "Debug Log Location", 15, 246, 64, 8},
        {1054, control_kind::edit, "", 80, 244, 229, 13},
        {-1, control_kind::group_box, "Current Scan Information", 15, 266, 294, 151},
    };
    ASSERT_GE(dialog->controls.size(), expected.size());
    for (std::size_t at = 0; at < expected.size(); ++at) {
        const control_template& control = dialog->controls[at];
        SCOPED_TRACE(expected[at].text);
        EXPECT_EQ(control.id, expected[at].id);
        EXPECT_EQ(control.kind, expected[at].kind);
        EXPECT_EQ(control.text, expected[at].text);
        EXPECT_EQ(control.x, expected[at].x);
        EXPECT_EQ(control.y, expected[at].y);
        EXPECT_EQ(control.width, expected[at].width);
        EXPECT_EQ(control.height, expected[at].height);
        EXPECT_TRUE(control.visible());
    }

    // The nine right-aligned labels, 14 units apart, then the nine fields.
    const std::vector<std::string> labels = {"Idle Time",        "OS Username",  "Machine Name",
                                             "Application Name", "Application Vers", "Window Title",
                                             "Extended Info",    "URL Source",   "SSL Status"};
    const std::vector<std::int32_t> fields = {1216, 1217, 1219, 1222, 1224, 1225, 1228, 1231, 1230};
    ASSERT_EQ(dialog->controls.size(), expected.size() + labels.size() + fields.size());
    for (std::size_t at = 0; at < labels.size(); ++at) {
        const control_template& label = dialog->controls[expected.size() + at];
        EXPECT_EQ(label.text, labels[at]);
        EXPECT_EQ(label.style & 0xF, 0x2u) << "right-aligned";
        EXPECT_GE(label.x, 18);
        EXPECT_LE(label.x, 44);
        EXPECT_EQ(label.y, 282 + 14 * static_cast<std::int32_t>(at));
        const control_template& field = dialog->controls[expected.size() + labels.size() + at];
        EXPECT_EQ(field.id, fields[at]);
        EXPECT_EQ(field.kind, control_kind::edit);
        EXPECT_EQ(field.x, 79);
        EXPECT_EQ(field.y, 280 + 14 * static_cast<std::int32_t>(at));
        EXPECT_EQ(field.width, at == 0 ? 30 : 220);
        EXPECT_EQ(field.height, 12);
        EXPECT_TRUE(field.style & 0x0800u) << "read-only";
    }
    EXPECT_TRUE(dialog->control(1009)->style & 0x0004u) << "the support text is multi-line";
    EXPECT_TRUE(dialog->control(1009)->style & 0x0800u) << "and read-only";
    EXPECT_TRUE(dialog->control(1054)->style & 0x0800u) << "the log path is read-only";
    // The two radio buttons are one group; the first check box starts the next.
    EXPECT_TRUE(dialog->control(1232)->starts_group());
    EXPECT_FALSE(dialog->control(1233)->starts_group());
    EXPECT_TRUE(dialog->control(1063)->starts_group());
}

TEST(DialogTemplateTest, AssistantWindowIsAHiddenTopLevelWindowWithTheHiddenFallbackPanel) {
    const dialog_template* dialog = find_program_dialog(IDD_ASSISTANT);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->caption, "Wendlow Assistant");
    EXPECT_EQ(dialog->width, 377);
    EXPECT_EQ(dialog->height, 435);
    EXPECT_EQ(dialog->font_face, "MS Shell Dlg");
    EXPECT_EQ(dialog->style & window_style::caption, window_style::caption);
    EXPECT_TRUE(dialog->style & window_style::system_menu);
    EXPECT_TRUE(dialog->style & window_style::minimize_box);
    EXPECT_FALSE(dialog->style & window_style::visible);
    EXPECT_FALSE(dialog->style & window_style::child);

    struct panel_control {
        std::int32_t id;
        control_kind kind;
    };
    const std::vector<panel_control> panel = {
        {311, control_kind::static_icon}, {312, control_kind::static_text},  {313, control_kind::static_text},
        {314, control_kind::static_text}, {315, control_kind::progress_bar}, {316, control_kind::static_text},
        {317, control_kind::static_text}, {318, control_kind::push_button},  {319, control_kind::push_button},
    };
    ASSERT_EQ(dialog->controls.size(), panel.size());
    for (std::size_t at = 0; at < panel.size(); ++at) {
        EXPECT_EQ(dialog->controls[at].id, panel[at].id);
        EXPECT_EQ(dialog->controls[at].kind, panel[at].kind);
        EXPECT_FALSE(dialog->controls[at].visible()) << panel[at].id << " is hidden until the panel shows";
    }
    EXPECT_TRUE(dialog->control(315)->style & 0x08u) << "marquee progress bar";
    EXPECT_TRUE(dialog->control(316)->style & 0x0100u) << "the links report clicks";
    EXPECT_TRUE(dialog->control(317)->style & 0x0100u);
}

TEST(DialogTemplateTest, ReaderNamesTheLineOfAnythingItDoesNotKnow) {
    const define_table ids = read_defines("#define IDD_X 5\n  #define IDC_Y 0x10 /* note */\n#define TEXT \"no\"\n");
    EXPECT_EQ(ids.at("IDD_X"), 5);
    EXPECT_EQ(ids.at("IDC_Y"), 16);
    EXPECT_EQ(ids.count("TEXT"), 0u);

    const std::string good =
        "// a dialog\nIDD_X DIALOGEX 0, 0, 10, 20\nSTYLE WS_POPUP | WS_CAPTION\nCAPTION \"Say \"\"hi\"\"\"\n"
        "BEGIN\n    LTEXT \"a\", IDC_Y, 1, 2, 3, 4, NOT WS_VISIBLE\n    CONTROL \"\", 7, \"Static\", SS_ICON, 1, 1, 2, 2\nEND\n";
    const auto dialogs = read_dialog_templates(good, ids);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].id, 5);
    EXPECT_EQ(dialogs[0].caption, "Say \"hi\"");
    ASSERT_EQ(dialogs[0].controls.size(), 2u);
    EXPECT_FALSE(dialogs[0].controls[0].visible());
    EXPECT_EQ(dialogs[0].controls[1].kind, control_kind::static_icon);
    EXPECT_TRUE(dialogs[0].controls[1].visible());

    struct bad_case {
        const char* script;
        const char* line;
    };
    const std::vector<bad_case> bad = {
        {"IDD_X DIALOGEX 0, 0, 1, 1\nMENU IDR_MENU\nBEGIN\nEND\n", "line 2"},
        {"IDD_X DIALOGEX 0, 0, 1, 1\nBEGIN\n  LISTBOX 3, 1, 1, 1, 1\nEND\n", "line 3"},
        {"IDD_X DIALOGEX 0, 0, 1, 1\nBEGIN\n  LTEXT \"a\", IDC_NOWHERE, 1, 1, 1, 1\nEND\n", "line 3"},
        {"IDD_X DIALOGEX 0, 0, 1, 1\nSTYLE WS_POPUP | WS_MADE_UP\nBEGIN\nEND\n", "line 2"},
        {"IDD_X DIALOGEX 0, 0, 1, 1\nCAPTION \"open\nBEGIN\nEND\n", "line 2"},
    };
    for (const auto& each : bad) {
        try {
            read_dialog_templates(each.script, ids);
            ADD_FAILURE() << "accepted: " << each.script;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(each.line), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace platform
}  // namespace wl
