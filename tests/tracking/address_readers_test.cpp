// The accessibility, address-bar and DDE readers over fake trees, windows and
// DDE servers built from tables: the walks and their depth limits, the match
// rules, redirection of blocked addresses and what reaches the log.

#include "tracking/windows_extended_info_grabber_url.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "WLCore/debug_log.h"
#include "WLCore/wl_utf8.h"
#include "support/config_guard.h"
#include "support/fakes/fake_accessibility.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_dde.h"
#include "support/fakes/fake_keyboard.h"
#include "support/fakes/fake_window_tree.h"
#include "support/focus_session.h"
#include "support/installed.h"

namespace wl {
namespace tests {
namespace {

using platform::accessible_state_collapsed;
using platform::accessible_state_focusable;
using platform::accessible_state_linked;
using platform::accessible_state_offscreen;

// 2024-06-01 12:00:00 UTC
constexpr time_point start_ticks = 17172432000000000;
const std::string example = "https://example.com/";
const std::string blocked = "https://blocked.example/page";

accessibility_options options(std::int64_t tree_depth, bool use_system_collapsed = false, bool inject_input = false,
                              bool allow_unfocused_url_text = false) {
    accessibility_options made;
    made.tree_depth = tree_depth;
    made.use_system_collapsed = use_system_collapsed;
    made.inject_input = inject_input;
    made.allow_unfocused_url_text = allow_unfocused_url_text;
    return made;
}

// What the keyboard was asked to type, one text per list of inputs.
std::vector<std::string> typed(const fake_keyboard& keyboard) {
    std::vector<std::string> texts;
    for (const platform::keyboard_action& action : keyboard.actions()) {
        if (action.what != platform::keyboard_action::kind::send_inputs) continue;
        wide_string units;
        for (const platform::key_input& input : action.inputs) {
            if (input.unicode && !input.key_up) units.push_back(input.unit);
        }
        texts.push_back(to_str(units));
    }
    return texts;
}

std::size_t key_events(const fake_keyboard& keyboard) {
    std::size_t count = 0;
    for (const platform::keyboard_action& action : keyboard.actions()) {
        if (action.what == platform::keyboard_action::kind::key_event) ++count;
    }
    return count;
}

class AddressReaderTest : public ::testing::Test {
protected:
    AddressReaderTest() {
        guard_.settings().set_debug_log_level(static_cast<std::int32_t>(
            log_mask::url_capture | log_mask::user_4 | log_mask::error | log_mask::warning | log_mask::lifetime));
    }
    config& settings() { return guard_.settings(); }
    bool logged(const std::string& text) const { return guard_.log_text().find(text) != std::string::npos; }
    // The log line of a text with its mask.
    bool logged_at(std::uint32_t mask, const std::string& text) const {
        return guard_.log_text().find(":" + std::to_string(mask) + ":" + text + "\n") != std::string::npos;
    }

    std::string read_tree(const std::vector<accessible_row>& rows, const accessibility_options& chosen) {
        tree_.set_tree(rows);
        windows_extended_info_grabber_url reader("chrome", "chrome", "accessibility", settings(), chosen);
        return reader.get_extended_info();
    }

    config_guard guard_;
    installed<fake_accessibility> tree_;
    installed<fake_window_tree> windows_;
    installed<fake_dde> dde_;
    installed<fake_keyboard> keyboard_;
};

// ---- accessibility: which field is the address ----

TEST_F(AddressReaderTest, AccessibilityMatchRulesTable) {
    const std::uint32_t focusable = accessible_state_focusable;
    const std::uint32_t collapsed = accessible_state_collapsed;
    const struct {
        const char* what;
        accessible_row field;
        accessibility_options chosen;
        std::string expected;
    } cases[] = {
        {"focusable field with an address", accessible_row::field(1, "f", focusable, example), options(5), example},
        {"field that is not focusable", accessible_row::field(1, "f", 0, example), options(5), ""},
        {"not focusable, unfocused text allowed: the value is not taken", accessible_row::field(1, "f", 0, example),
         options(5, false, false, true), ""},
        {"value of three characters", accessible_row::field(1, "f", focusable, "a.b"), options(5), ""},
        {"four characters of several bytes each", accessible_row::field(1, "f", focusable, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
         options(5), "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"three characters of several bytes", accessible_row::field(1, "f", focusable, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"),
         options(5), ""},
        {"no value at all", accessible_row::field(1, "f", focusable, std::nullopt), options(5), ""},
        {"a value that reads as the placeholder", accessible_row::field(1, "f", focusable, std::string("NO VALUE")),
         options(5), ""},
        {"a value that cannot be converted is no address",
         accessible_row::field(1, "f", focusable, example).with(accessible_row::value_unconvertible), options(5), ""},
        {"state unknown", [] {
             accessible_row row = accessible_row::field(1, "f", 0, example);
             row.state.reset();
             return row;
         }(), options(5), ""},
        {"role other than editable text", [] {
             accessible_row row = accessible_row::field(1, "f", focusable, example);
             row.role = 15;
             return row;
         }(), options(5), ""},
        {"role unknown", [] {
             accessible_row row = accessible_row::field(1, "f", focusable, example);
             row.role.reset();
             return row;
         }(), options(5, false, false, true), ""},
        {"collapsed required, focusable only", accessible_row::field(1, "f", focusable, example), options(5, true), ""},
        {"collapsed required, collapsed and focusable", accessible_row::field(1, "f", focusable | collapsed, example),
         options(5, true), example},
        {"collapsed required, collapsed only", accessible_row::field(1, "f", collapsed, example), options(5, true), ""},
        {"unfocused text: a host name", accessible_row::field(1, "f", 0, std::string(), std::string("example.com")),
         options(5, false, false, true), "example.com"},
        {"unfocused text: a host name, not allowed", accessible_row::field(1, "f", 0, std::string(), std::string("example.com")),
         options(5), ""},
        {"unfocused text: focusable with a short value falls back to the name",
         accessible_row::field(1, "f", focusable, std::string("ab"), std::string("https://example.com/a")),
         options(5, false, false, true), "https://example.com/a"},
        {"unfocused text: a prompt with blanks", accessible_row::field(1, "f", 0, std::string(), std::string("Search or enter address")),
         options(5, false, false, true), ""},
        {"unfocused text: a tab in the name", accessible_row::field(1, "f", 0, std::string(), std::string("example.com\tx")),
         options(5, false, false, true), ""},
        {"unfocused text: about page", accessible_row::field(1, "f", 0, std::string(), std::string("about:blank")),
         options(5, false, false, true), "about:blank"},
        {"unfocused text: file address", accessible_row::field(1, "f", 0, std::string(), std::string("file:C:/x")),
         options(5, false, false, true), "file:C:/x"},
        {"unfocused text: scheme and host", accessible_row::field(1, "f", 0, std::string(), std::string("http://intranet")),
         options(5, false, false, true), "http://intranet"},
        {"unfocused text: a word is no address", accessible_row::field(1, "f", 0, std::string(), std::string("Address")),
         options(5, false, false, true), ""},
        {"unfocused text: three characters", accessible_row::field(1, "f", 0, std::string(), std::string("a.b")),
         options(5, false, false, true), ""},
        {"unfocused text: a link", accessible_row::field(1, "f", accessible_state_linked, std::string(), std::string("example.com")),
         options(5, false, false, true), ""},
        {"unfocused text: off-screen", accessible_row::field(1, "f", accessible_state_offscreen, std::string(), std::string("example.com")),
         options(5, false, false, true), ""},
        {"unfocused text: no name", accessible_row::field(1, "f", 0, std::string(), std::nullopt),
         options(5, false, false, true), ""},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(read_tree({entry.field}, entry.chosen), entry.expected) << entry.what;
        EXPECT_EQ(tree_.live_objects(), 0) << entry.what;
    }
}

TEST_F(AddressReaderTest, AccessibilityTextFromTheOtherProgramIsRepairedToUtf8) {
    const std::string address = read_tree(
        {accessible_row::field(1, "f", accessible_state_focusable, std::string("https://ex\xFF" "ample.com/"))}, options(5));
    EXPECT_EQ(address, "https://ex\xEF\xBF\xBD" "ample.com/");
    EXPECT_EQ(utf8_sanitize(address), address);
}

// ---- accessibility: how deep and in which order ----

TEST_F(AddressReaderTest, AccessibilityFieldAtTheFourthLevelIsFoundWithTreeDepthFive) {
    const std::vector<accessible_row> rows = {
        accessible_row::object(1, "a"), accessible_row::object(2, "b"), accessible_row::object(3, "c"),
        accessible_row::field(4, "address", accessible_state_focusable, example)};
    EXPECT_EQ(read_tree(rows, options(5)), example);
    EXPECT_EQ(tree_.roles_read(), (std::vector<std::string>{"a", "b", "c", "address"}));
    EXPECT_EQ(read_tree(rows, options(2)), example);
}

TEST_F(AddressReaderTest, AccessibilityDepthCounterIsSetBackAfterEachChildNotDecremented) {
    // Tree depth 1 (limit 2): children, grandchildren and great-grandchildren
    // in the first run; d is one level too deep for it. The counter is then
    // set to 0, so the next great-grandchild c2 descends again and finds d2.
    const std::vector<accessible_row> rows = {
        accessible_row::object(1, "a"),
        accessible_row::object(2, "b"),
        accessible_row::object(3, "c"),
        accessible_row::field(4, "d", accessible_state_focusable, std::string("https://deep.example/")),
        accessible_row::object(3, "c2"),
        accessible_row::field(4, "d2", accessible_state_focusable, example)};
    EXPECT_EQ(read_tree(rows, options(1)), example);
    EXPECT_EQ(tree_.roles_read(), (std::vector<std::string>{"a", "b", "c", "c2", "d2"}));

    // Without the second branch the field is out of reach at depth 1 and in
    // reach at depth 2.
    const std::vector<accessible_row> single(rows.begin(), rows.begin() + 4);
    EXPECT_EQ(read_tree(single, options(1)), "");
    EXPECT_EQ(read_tree(single, options(2)), "https://deep.example/");
    // Depth 0 (limit 1): children and grandchildren only.
    EXPECT_EQ(read_tree({accessible_row::object(1, "a"), accessible_row::field(2, "f", accessible_state_focusable, example)},
                        options(0)),
              example);
    EXPECT_EQ(read_tree({accessible_row::object(1, "a"), accessible_row::object(2, "b"),
                         accessible_row::field(3, "f", accessible_state_focusable, example)},
                        options(0)),
              "");
}

TEST_F(AddressReaderTest, AccessibilityWalkIsDepthFirstAndStopsAtTheFirstAddress) {
    const std::vector<accessible_row> rows = {
        accessible_row::object(1, "a"),
        accessible_row::field(2, "a1", 0, std::string("https://unfocused.example/")),
        accessible_row::object(2, "a2"),
        accessible_row::field(3, "a21", accessible_state_focusable, example),
        accessible_row::field(1, "b", accessible_state_focusable, std::string("https://second.example/")),
    };
    EXPECT_EQ(read_tree(rows, options(5)), example);
    EXPECT_EQ(tree_.roles_read(), (std::vector<std::string>{"a", "a1", "a2", "a21"}));
}

TEST_F(AddressReaderTest, AccessibilityPassesOverObjectsThatCannotBeAskedAndEndsWhereTheTreeFails) {
    // An entry that is no accessible object is skipped; its sibling is read.
    EXPECT_EQ(read_tree({accessible_row::field(1, "odd", accessible_state_focusable, std::string("https://odd.example/"))
                             .with(accessible_row::not_accessible),
                         accessible_row::field(1, "f", accessible_state_focusable, example)},
                        options(5)),
              example);
    EXPECT_EQ(tree_.roles_read(), std::vector<std::string>{"f"});

    // A child whose count fails is examined but not entered.
    EXPECT_EQ(read_tree({accessible_row::object(1, "a").with(accessible_row::count_fails),
                         accessible_row::field(2, "f", accessible_state_focusable, example)},
                        options(5)),
              "");
    // A tree that changed while it was read gives fewer children than it
    // counted: those it gave are walked, the rest of the tree too.
    EXPECT_EQ(read_tree({accessible_row::object(1, "a").with(accessible_row::children_incomplete),
                         accessible_row::field(2, "f", accessible_state_focusable, example),
                         accessible_row::field(2, "gone", accessible_state_focusable, std::string("https://gone.example/"))},
                        options(5)),
              example);
    EXPECT_TRUE(logged_at(log_mask::url_capture, "[windows_extended_info_grabber_url]AccessibleChildren gave 1 of 2"));
    EXPECT_EQ(read_tree({accessible_row::object(1, "a").with(accessible_row::children_incomplete),
                         accessible_row::object(2, "a1"),
                         accessible_row::field(2, "gone", accessible_state_focusable, std::string("https://gone.example/")),
                         accessible_row::field(1, "g", accessible_state_focusable, std::string("https://next.example/"))},
                        options(5)),
              "https://next.example/");
    const std::vector<std::string> roles = tree_.roles_read();
    ASSERT_GE(roles.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(roles.end() - 3, roles.end()), (std::vector<std::string>{"a", "a1", "g"}));
    EXPECT_EQ(tree_.live_objects(), 0);
}

TEST_F(AddressReaderTest, AccessibilityDoesNotAskAHungWindowAndTheNextReadingAsksAgain) {
    tree_.set_tree({accessible_row::field(1, "f", accessible_state_focusable, example)});
    windows_extended_info_grabber_url reader("chrome", "chrome", "accessibility", settings(), options(5));
    windows_.set_foreground_silent(true);
    EXPECT_EQ(reader.get_extended_info(), "");
    EXPECT_TRUE(tree_.roles_read().empty());
    EXPECT_TRUE(logged_at(log_mask::url_capture,
                          "[windows_extended_info_grabber_url]the window in front is not responding; its tree is not read"));
    windows_.set_foreground_silent(false);
    EXPECT_EQ(reader.get_extended_info(), example);
    EXPECT_EQ(tree_.live_objects(), 0);
}

TEST_F(AddressReaderTest, AccessibilityWindowWithoutAnObjectOrWithAFailureGivesNothing) {
    tree_.set_tree({accessible_row::field(1, "f", accessible_state_focusable, example)});
    windows_extended_info_grabber_url reader("chrome", "chrome", "accessibility", settings(), options(5));
    tree_.set_window(1, static_cast<platform::result_code>(0x80004005u), true);
    EXPECT_EQ(reader.get_extended_info(), "");
    EXPECT_TRUE(logged_at(log_mask::url_capture,
                          "[windows_extended_info_grabber_url]AccessibleObjectFromWindow result: -2147467259"));
    EXPECT_TRUE(tree_.roles_read().empty());

    tree_.set_window(1, platform::result_ok, false);
    EXPECT_EQ(reader.get_extended_info(), "");
    EXPECT_TRUE(logged_at(log_mask::url_capture, "[windows_extended_info_grabber_url]acc_main invalid"));

    tree_.set_window(1, platform::result_ok, true);
    EXPECT_EQ(reader.get_extended_info(), example);
    EXPECT_EQ(tree_.live_objects(), 0);
}

TEST_F(AddressReaderTest, AccessibilityTreeThatListsItselfEndsAndReleasesEverything) {
    // An object that is its own child, twice: the depth limit alone would
    // never end this walk.
    EXPECT_EQ(read_tree({accessible_row::object(1, "loop").with(accessible_row::own_children)}, options(5)), "");
    EXPECT_TRUE(logged("[windows_extended_info_grabber_url]walk stopped after 10000 objects"));
    EXPECT_EQ(tree_.roles_read().size(), windows_extended_info_grabber_url::children_limit);
    EXPECT_EQ(tree_.live_objects(), 0);
}

TEST_F(AddressReaderTest, AccessibilityExceptionInTheWalkIsLoggedAndGivesNothing) {
    EXPECT_EQ(read_tree({accessible_row::field(1, "f", accessible_state_focusable, example).with(accessible_row::role_throws)},
                        options(5)),
              "");
    EXPECT_TRUE(logged_at(log_mask::url_capture,
                          "[windows_extended_info_grabber_url:set_active_url] Caught std::exception getting acc_mainrole of f"));
    EXPECT_EQ(tree_.live_objects(), 0);
}

TEST_F(AddressReaderTest, AccessibilityLogsEachPropertyItReads) {
    EXPECT_EQ(read_tree({accessible_row::object(1, "a"), accessible_row::field(2, "empty", accessible_state_focusable, std::nullopt),
                         accessible_row::field(2, "f", 0, std::string(), std::string("example.com"))},
                        options(5, false, false, true)),
              "example.com");
    const std::string tag = "[windows_extended_info_grabber_url]";
    for (const std::string& line : {
             tag + "get_accChildCount result: 1",
             tag + "AccessibleChildren: 1    depth: 0",
             tag + "AccessibleChildren: 2    depth: 1",
             tag + "get_accRole hresult: 0   role_id: 10   value: client",
             tag + "get_accRole hresult: 0   role_id: 42   value: editable text",
             tag + "get_accState hresult: 0   state_id: 1048576   value: state",
             tag + "Value: NO VALUE",
             tag + "get_accValue hresult: 0   value: ",
             tag + "get_accName hresult: 0   value: example.com",
         }) {
        EXPECT_TRUE(logged_at(log_mask::url_capture, line)) << line;
    }
    EXPECT_TRUE(logged_at(log_mask::user_4, tag + "get_accValue hresult: 1   value: NO VALUE"));
}

// ---- accessibility: set-up and redirection ----

TEST_F(AddressReaderTest, AccessibilityPreparesItsThreadOnceAndUndoesItOnThatThreadOnly) {
    {
        windows_extended_info_grabber_url reader("chrome", "chrome", "accessibility", settings(), options(5));
        EXPECT_EQ(tree_.threads_started(), 1);
        EXPECT_TRUE(logged_at(log_mask::lifetime, "[windows_extended_info_grabber_url]ctor"));
        EXPECT_TRUE(logged_at(log_mask::url_capture, "[windows_extended_info_grabber_url]CoInitializeEx result: 0"));
    }
    EXPECT_EQ(tree_.threads_ended(), 1);
    EXPECT_TRUE(logged_at(log_mask::lifetime, "[windows_extended_info_grabber_url]dtor"));

    // A failed start is not undone.
    tree_.set_thread_result(static_cast<platform::result_code>(0x80010106u));
    { windows_extended_info_grabber_url reader("chrome", "chrome", "accessibility", settings(), options(5)); }
    EXPECT_EQ(tree_.threads_ended(), 1);

    // Deleted on another thread: that thread's set-up is not touched.
    tree_.set_thread_result(platform::result_ok);
    auto reader = std::make_unique<windows_extended_info_grabber_url>("chrome", "chrome", "accessibility", settings(),
                                                                      options(5));
    std::thread([&reader] { reader.reset(); }).join();
    EXPECT_EQ(tree_.threads_started(), 3);
    EXPECT_EQ(tree_.threads_ended(), 1);
}

class AccessibilityRedirectTest : public AddressReaderTest {
protected:
    AccessibilityRedirectTest() : clock_(start_ticks), session_({"blocked.example"}) {
        block_page_ = session_.block_page_for(blocked);
    }
    installed<fake_clock> clock_;
    focus_session session_;
    std::string block_page_;
};

TEST_F(AccessibilityRedirectTest, InjectInputTypesTheBlockPageOnce) {
    EXPECT_EQ(read_tree({accessible_row::field(1, "bar", accessible_state_focusable, blocked)}, options(5, false, true)),
              blocked);
    EXPECT_EQ(typed(keyboard_), std::vector<std::string>{block_page_});
    EXPECT_TRUE(tree_.writes().empty());
    EXPECT_TRUE(logged_at(log_mask::url_capture, "[windows_extended_info_grabber_url]attempting to block url: " + blocked));
}

TEST_F(AccessibilityRedirectTest, FieldThatTakesTheEditableTextReplacementGetsOnlyEnter) {
    EXPECT_EQ(read_tree({accessible_row::field(1, "bar", accessible_state_focusable, blocked).with(accessible_row::editable_text)},
                        options(5)),
              blocked);
    ASSERT_EQ(tree_.writes().size(), 1u);
    EXPECT_EQ(tree_.writes()[0].text, block_page_);
    EXPECT_EQ(tree_.writes()[0].how, platform::accessible_write::way::replace_text);
    EXPECT_EQ(typed(keyboard_), std::vector<std::string>{""});
    EXPECT_EQ(key_events(keyboard_), 8u);  // Ctrl+L, Ctrl alone, Enter
}

TEST_F(AccessibilityRedirectTest, FieldThatTakesItsValueGetsOnlyEnter) {
    read_tree({accessible_row::field(1, "bar", accessible_state_focusable, blocked)}, options(5));
    ASSERT_EQ(tree_.writes().size(), 1u);
    EXPECT_EQ(tree_.writes()[0].how, platform::accessible_write::way::set_value);
    EXPECT_EQ(typed(keyboard_), std::vector<std::string>{""});
}

TEST_F(AccessibilityRedirectTest, FieldThatRefusesTheTextGetsTheBlockPageTyped) {
    const struct {
        unsigned quirks;
        const char* line;
    } cases[] = {
        {accessible_row::editable_text | accessible_row::write_fails,
         "[windows_extended_info_grabber_url]IAccessible2::replaceText failed with hresult: -2147467259"},
        {accessible_row::write_fails, "[windows_extended_info_grabber_url]put_accValue failed with hresult: -2147467259"},
    };
    for (const auto& entry : cases) {
        keyboard_.clear();
        guard_.clear_log();
        EXPECT_EQ(read_tree({accessible_row::field(1, "bar", accessible_state_focusable, blocked).with(entry.quirks)},
                            options(5)),
                  blocked);
        EXPECT_EQ(typed(keyboard_), std::vector<std::string>{block_page_}) << entry.line;
        EXPECT_TRUE(logged_at(log_mask::url_capture | log_mask::error, entry.line)) << entry.line;
    }
}

TEST_F(AccessibilityRedirectTest, NothingIsTypedWhenAnotherWindowIsInFrontThanTheOneRead) {
    tree_.set_window(7, platform::result_ok, true);
    keyboard_.set_foreground_window(8);
    EXPECT_EQ(read_tree({accessible_row::field(1, "bar", accessible_state_focusable, blocked)}, options(5, false, true)),
              blocked);
    EXPECT_TRUE(keyboard_.actions().empty());
    EXPECT_TRUE(logged("[windows_system::inject_input()]another window came to the front; not typing the address-bar shortcut"));

    // The window read stays in front: typed.
    keyboard_.set_foreground_window(7);
    read_tree({accessible_row::field(1, "bar", accessible_state_focusable, blocked)}, options(5, false, true));
    EXPECT_EQ(typed(keyboard_), std::vector<std::string>{block_page_});
}

TEST_F(AccessibilityRedirectTest, AddressThatIsNotBlockedIsLeftAlone) {
    EXPECT_EQ(read_tree({accessible_row::field(1, "bar", accessible_state_focusable, example)}, options(5, false, true)),
              example);
    EXPECT_TRUE(keyboard_.actions().empty());
    EXPECT_TRUE(tree_.writes().empty());
}

// ---- address bar ----

class AddressBarTest : public AddressReaderTest {
protected:
    std::string read(const std::string& process, const std::vector<window_row>& rows) {
        windows_.set_windows(rows);
        windows_extended_info_grabber_url_ie reader(process, process, "iexplore", settings());
        return reader.get_extended_info();
    }
};

TEST_F(AddressBarTest, ReadsTheEditControlOfItsBrowser) {
    const std::vector<window_row> frame = {
        {1, "WorkerW"}, {2, "ReBarWindow32"}, {3, "Address Band Root"}, {4, "Edit", example}, {1, "TabWindowClass"}};
    const struct {
        const char* process;
        std::vector<window_row> rows;
        std::string expected;
    } cases[] = {
        {"iexplore", frame, example},
        {"chrome", frame, ""},
        {"firefox", frame, ""},
        {"chrome", {{1, "Chrome_WidgetWin_1"}, {2, "Chrome_OmniboxView", example}}, example},
        {"iexplore", {{1, "Chrome_OmniboxView", example}}, ""},
        {"iexplore", {{1, "Edit", std::string(600, 'x')}, {1, "Edit", example}}, example},
        {"iexplore", {{1, "Edit", std::string(511, 'y')}}, std::string(511, 'y')},
        {"iexplore", {{1, "Edit", std::string(512, 'y')}, {1, "Edit", "second"}}, "second"},
        {"iexplore", {{1, "Edit", ""}, {1, "Edit", example}}, example},
        {"iexplore", {{1, "Edit", example, 0, true}, {1, "Edit", "https://answers.example/"}}, "https://answers.example/"},
        {"iexplore", {{1, "Edit", example, 5}}, ""},
        {"iexplore", {{1, "Edit", "https://ex\xFF" "ample.com/"}}, "https://ex\xEF\xBF\xBD" "ample.com/"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(read(entry.process, entry.rows), entry.expected) << entry.process << " " << entry.rows.size();
    }
}

TEST_F(AddressBarTest, SearchStopsAtTheFirstAddressAndLooksAtMostAtFiveHundredWindowsALevel) {
    EXPECT_EQ(read("iexplore", {{1, "Edit", example}, {2, "Edit", "inner"}, {1, "Edit", "later"}}), example);
    EXPECT_EQ(windows_.windows_visited(), 2u);  // the first and its child; the later sibling never

    std::vector<window_row> many(499, window_row{1, "Static"});
    many.push_back({1, "Edit", example});
    EXPECT_EQ(read("iexplore", many), example);
    many.insert(many.begin(), window_row{1, "Static"});
    EXPECT_EQ(read("iexplore", many), "");
    // The limit is per level: the 500th window's children are searched.
    many.pop_back();
    many.push_back({2, "Edit", example});
    EXPECT_EQ(read("iexplore", many), example);
}

TEST_F(AddressBarTest, LogsWhatItReads) {
    EXPECT_EQ(read("iexplore", {{1, "Nameless", "", 1400}, {1, "Edit", example}}), example);
    for (const std::string& line : {
             std::string("[url_ie]browser_handle: 0x2"),
             std::string("[url_ie]GetClassName error: 1400"),
             std::string("  Class Name: "),
             std::string("  Class Name: Edit"),
             std::string("[url_ie]SendMessage WM_GETNEXTLENGTH result: 20"),
             std::string("[url_ie]SendMessage WM_GETTEXT result: 20"),
             "    WM_GETTEXT: " + example,
         }) {
        EXPECT_TRUE(logged_at(log_mask::url_capture, line)) << line;
    }

    windows_.set_foreground(0);
    EXPECT_EQ(read("iexplore", {{1, "Edit", example}}), "");
    EXPECT_TRUE(logged_at(log_mask::url_capture, "[url_ie]browser_handle: 0x0"));
}

TEST_F(AddressBarTest, ConstructionAndDestructionAreLogged) {
    { windows_extended_info_grabber_url_ie reader("iexplore", "iexplore", "iexplore", settings()); }
    EXPECT_TRUE(logged_at(log_mask::lifetime, "[windows_extended_info_grabber_url_ie]ctor"));
    EXPECT_TRUE(logged_at(log_mask::lifetime, "[windows_extended_info_grabber_url_ie]dtor"));
}

TEST_F(AddressBarTest, BlockedAddressIsReplacedInThatControlAndConfirmedWithEnter) {
    installed<fake_clock> clock(start_ticks);
    focus_session session({"blocked.example"});
    const std::string block_page = session.block_page_for(blocked);
    EXPECT_EQ(read("iexplore", {{1, "Static"}, {1, "Edit", blocked}}), blocked);
    using set = std::pair<platform::window_id, std::string>;
    EXPECT_EQ(windows_.texts_set(), std::vector<set>{set(3, block_page)});
    EXPECT_EQ(windows_.enters_sent(), std::vector<platform::window_id>{3});
    EXPECT_TRUE(keyboard_.actions().empty());  // nothing typed into whatever is in front

    // A control that stops answering gets no Enter.
    EXPECT_EQ(read("iexplore", {{1, "Edit", example}}), example);
    EXPECT_EQ(windows_.enters_sent().size(), 1u);
}

TEST_F(AddressBarTest, ABrowserWithHigherRightsIsNotSentTheBlockPage) {
    installed<fake_clock> clock(start_ticks);
    focus_session session({"blocked.example"});
    // The system would drop the text and the key without a word.
    EXPECT_EQ(read("iexplore", {{1, "Edit", blocked, 0, false, true}}), blocked);
    EXPECT_TRUE(windows_.texts_set().empty());
    EXPECT_TRUE(windows_.enters_sent().empty());
    EXPECT_TRUE(logged("[url_ie]the browser runs with higher rights (as administrator); its address is not changed"));
}

// ---- DDE ----

class DdeTest : public AddressReaderTest {
protected:
    std::string read(const std::string& process = "opera") {
        windows_extended_info_grabber_url_dde reader(process, process, "dde", settings());
        return reader.get_extended_info();
    }
    void serve(const std::string& reply) { dde_.add_server("opera", "WWW_GetWindowInfo", {{"sURL", reply}}); }
};

TEST_F(DdeTest, ReplyIsCutToTheAddress) {
    const struct {
        std::string reply;
        std::string expected;
    } cases[] = {
        {"\"https://example.com/\",\"Example Domain\",\"\"", example},
        {"abc", "bc"},
        {"\"https://example.com/\"", "https://example.com/\""},
        {"a,b", ",b"},
        {",abc", "abc"},
        {"ab,c", ""},
        {"x", ""},
        {"", ""},
        {std::string("\"https://example.com/\"\0,\"tail\"", 30), "https://example.com/\""},
        {"\"https://ex\xE9mple.com/\",\"\"", "https://ex\xEF\xBF\xBDmple.com/"},
    };
    for (const auto& entry : cases) {
        serve(entry.reply);
        EXPECT_EQ(read(), entry.expected) << entry.reply;
        EXPECT_EQ(windows_extended_info_grabber_url_dde::address_from_reply(entry.reply.substr(0, entry.reply.find('\0'))),
                  entry.expected.find("\xEF\xBF\xBD") == std::string::npos ? entry.expected
                                                                           : std::string("https://ex\xE9mple.com/"));
    }
}

TEST_F(DdeTest, AsksTheServiceOfItsProcessWithBoundedTimeAndSize) {
    serve("\"" + std::string(300, 'a') + "\",\"\"");
    EXPECT_EQ(read(), std::string(253, 'a'));  // 254 bytes of reply, less the opening quote
    ASSERT_EQ(dde_.requests().size(), 1u);
    const dde_request_made made = dde_.requests()[0];
    EXPECT_EQ(made.service, "opera");
    EXPECT_EQ(made.topic, "WWW_GetWindowInfo");
    EXPECT_EQ(made.item, "sURL");
    EXPECT_EQ(made.timeout, std::chrono::milliseconds(5000));
    EXPECT_EQ(made.limit, 254u);
    EXPECT_EQ(dde_.open_conversations(), 0);
    EXPECT_EQ(dde_.open_clients(), 0);
}

TEST_F(DdeTest, FailuresGiveNothingAndAreLogged) {
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(logged_at(log_mask::url_capture, "[url_dde]DDE Connection Failed"));
    EXPECT_EQ(dde_.open_clients(), 0);

    dde_.add_server("opera", "WWW_GetWindowInfo", {{"other", "x"}});
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(logged_at(log_mask::url_capture, "[url_dde]DDE Request Failed"));
    EXPECT_EQ(dde_.open_conversations(), 0);
    EXPECT_EQ(dde_.open_clients(), 0);

    dde_.set_start_error(0x4006);
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(logged_at(log_mask::url_capture, "[url_dde]DDE Initialization Failed: 16390"));
}

TEST_F(DdeTest, AHungWindowInFrontIsNotAskedAndTheNextReadingAsksAgain) {
    serve("\"" + example + "\",\"Example\"");
    windows_.set_foreground_silent(true);
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(dde_.requests().empty());
    EXPECT_EQ(dde_.open_clients(), 0);
    EXPECT_TRUE(logged_at(log_mask::url_capture, "[url_dde]the window in front is not responding; DDE is not asked"));
    windows_.set_foreground_silent(false);
    EXPECT_EQ(read(), example);
}

TEST_F(DdeTest, AReplyAtTheLimitKeepsItsLastCharacterWhole) {
    // 254 characters, the last two of them two bytes each in UTF-8.
    serve("\"" + std::string(251, 'a') + "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(read(), std::string(251, 'a') + "\xC3\xA9\xC3\xA9");
}

TEST_F(DdeTest, BlockedAddressIsNeitherAskedAboutNorRedirected) {
    installed<fake_clock> clock(start_ticks);
    focus_session session({"blocked.example"});
    serve("\"" + blocked + "\",\"Blocked\"");
    EXPECT_EQ(read(), blocked);
    EXPECT_TRUE(keyboard_.actions().empty());
    EXPECT_TRUE(windows_.texts_set().empty());
}

TEST_F(DdeTest, ConstructionAndDestructionAreLogged) {
    { windows_extended_info_grabber_url_dde reader("opera", "opera", "dde", settings()); }
    EXPECT_TRUE(logged_at(log_mask::lifetime, "[windows_extended_info_grabber_url_dde]ctor"));
    EXPECT_TRUE(logged_at(log_mask::lifetime, "[windows_extended_info_grabber_url_dde]dtor"));
}

}  // namespace
}  // namespace tests
}  // namespace wl
