#include "WLCore/browser_support_builtin.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace wl {
namespace {

using ordered = nlohmann::ordered_json;

ordered parse_builtin() { return ordered::parse(builtin_browser_support_text()); }

std::vector<std::string> member_names(const ordered& object) {
    std::vector<std::string> names;
    for (auto member = object.begin(); member != object.end(); ++member) names.push_back(member.key());
    return names;
}

// One capture method as the table lists it: id, and for accessibility
// tree_depth / use_system_collapsed / inject_input [/ allow_unfocused_url_text].
struct method {
    std::string id;
    int tree_depth = -1;
    bool use_system_collapsed = false;
    bool inject_input = false;
    int allow_unfocused_url_text = -1;  // -1: member absent
    std::string note;
};

method plain(const std::string& id) {
    method m;
    m.id = id;
    return m;
}
method websocket() { return plain("websocket"); }
method accessibility(int depth, bool collapsed, bool inject, int allow = -1, std::string note = std::string()) {
    method m = plain("accessibility");
    m.tree_depth = depth;
    m.use_system_collapsed = collapsed;
    m.inject_input = inject;
    m.allow_unfocused_url_text = allow;
    m.note = note;
    return m;
}

struct browser {
    std::string key;
    std::vector<method> paths;
    std::string note;
};

const std::vector<browser>& expected_table() {
    static const std::vector<browser> table = {
        {"firefox",
         {websocket(), accessibility(1, false, false, -1, "Legacy Firefox accessibility fallback."),
          accessibility(5, false, false, 1,
                        "Firefox 150+ fallback; address bar URL is exposed through the text node name.")},
         "First two paths preserve legacy Firefox behavior; third path is Firefox 150+ fallback."},
        {"palemoon", {websocket(), accessibility(1, false, false)}, ""},
        {"chrome", {websocket(), accessibility(5, false, false)}, ""},
        {"vivaldi", {websocket()}, ""},
        {"browser", {websocket(), accessibility(5, false, false)}, ""},
        {"microsoftedge", {accessibility(5, true, true)}, ""},
        {"msedge", {websocket(), accessibility(5, false, false)}, "Chromium based MS Edge"},
        {"iexplore", {plain("iexplore")}, ""},
        {"safari", {accessibility(5, false, false)}, ""},
        {"opera", {websocket(), plain("dde")}, ""},
        {"brave", {websocket(), accessibility(5, false, false)}, ""},
        {"arc", {websocket(), accessibility(5, false, false)}, ""},
    };
    return table;
}

TEST(BuiltinBrowserSupport, IsCompactJsonOfExactly1938Bytes) {
    const std::string text = builtin_browser_support_text();
    EXPECT_EQ(text.size(), 1938u);
    const ordered parsed = parse_builtin();
    // Compact: writing the parsed value back without white space gives the
    // same bytes, so no blank, line break or reordering hides in the text.
    EXPECT_EQ(parsed.dump(), text);
}

TEST(BuiltinBrowserSupport, BrowsersAppearInTableOrder) {
    std::vector<std::string> keys;
    for (const auto& entry : expected_table()) keys.push_back(entry.key);
    EXPECT_EQ(member_names(parse_builtin()), keys);
}

TEST(BuiltinBrowserSupport, EveryEntryMatchesItsRow) {
    const ordered parsed = parse_builtin();
    for (const auto& row : expected_table()) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(parsed.contains(row.key));
        const ordered& entry = parsed.at(row.key);

        std::vector<std::string> entry_members;
        if (!row.note.empty()) entry_members.push_back("_note");
        entry_members.push_back("process_name");
        entry_members.push_back("paths");
        EXPECT_EQ(member_names(entry), entry_members);
        if (!row.note.empty()) {
            EXPECT_EQ(entry.at("_note"), row.note);
        }
        EXPECT_EQ(entry.at("process_name"), row.key);

        const ordered& paths = entry.at("paths");
        ASSERT_TRUE(paths.is_array());
        ASSERT_EQ(paths.size(), row.paths.size());
        for (std::size_t index = 0; index < row.paths.size(); ++index) {
            SCOPED_TRACE(index);
            const method& want = row.paths[index];
            const ordered& got = paths.at(index);
            std::vector<std::string> names = {"id"};
            if (!want.note.empty()) names.push_back("_note");
            if (want.id == "accessibility") {
                names.push_back("tree_depth");
                names.push_back("use_system_collapsed");
                names.push_back("inject_input");
                if (want.allow_unfocused_url_text >= 0) names.push_back("allow_unfocused_url_text");
            }
            EXPECT_EQ(member_names(got), names);
            EXPECT_EQ(got.at("id"), want.id);
            if (!want.note.empty()) {
                EXPECT_EQ(got.at("_note"), want.note);
            }
            if (want.id != "accessibility") continue;
            ASSERT_TRUE(got.at("tree_depth").is_number_integer());
            EXPECT_EQ(got.at("tree_depth").get<int>(), want.tree_depth);
            ASSERT_TRUE(got.at("use_system_collapsed").is_boolean());
            EXPECT_EQ(got.at("use_system_collapsed").get<bool>(), want.use_system_collapsed);
            ASSERT_TRUE(got.at("inject_input").is_boolean());
            EXPECT_EQ(got.at("inject_input").get<bool>(), want.inject_input);
            if (want.allow_unfocused_url_text >= 0) {
                ASSERT_TRUE(got.at("allow_unfocused_url_text").is_boolean());
                EXPECT_EQ(got.at("allow_unfocused_url_text").get<bool>(), want.allow_unfocused_url_text == 1);
            }
        }
    }
}

TEST(BuiltinBrowserSupport, EachCallGivesAnIndependentCopy) {
    std::string first = builtin_browser_support_text();
    first[0] = 'x';
    EXPECT_EQ(builtin_browser_support_text()[0], '{');
}

}  // namespace
}  // namespace wl
