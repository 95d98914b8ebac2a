// The address readers over the system's own services on Windows (under wine
// in the cross-build's test run): DDE against a server the test registers,
// the address bar and the accessibility tree of a window the test shows.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <ddeml.h>
#include <oleacc.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "WLCore/debug_log.h"
#include "WLCore/wl_utf8.h"
#include "support/config_guard.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_keyboard.h"
#include "support/fakes/fake_window_tree.h"
#include "support/focus_session.h"
#include "support/installed.h"
#include "support/test_windows_win32.h"
#include "tracking/windows_extended_info_grabber_url.h"

namespace wl {
namespace tests {
namespace {

// 2024-06-01 12:00:00 UTC
constexpr time_point start_ticks = 17172432000000000;
const std::string example = "https://example.com/";

// A browser on a thread of its own: a DDE server answering the topic
// WWW_GetWindowInfo and its item sURL with one reply, as Unicode text, as
// plain text in the ANSI code page, or both; with a window, also its frame
// in front with an address field. Its thread can be made to stop pumping
// messages (a hung browser) and to go on again.
struct dde_formats {
    bool unicode = false;
    bool plain = true;
};

class test_browser {
public:
    test_browser(const wchar_t* service, std::string reply, dde_formats offered = dde_formats(),
                 bool with_window = false)
        : reply_(std::move(reply)), offered_(offered), with_window_(with_window) {
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        resume_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        hung_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        current_ = this;
        thread_ = std::thread([this, service] { run(service); });
        started_ = WaitForSingleObject(ready_, 20000) == WAIT_OBJECT_0 && registered_ && (!with_window_ || in_front_);
    }
    ~test_browser() {
        resume();
        for (int tries = 0; tries < 100 && !PostThreadMessageW(thread_id_, WM_QUIT, 0, 0); ++tries) Sleep(10);
        thread_.join();
        CloseHandle(ready_);
        CloseHandle(resume_);
        CloseHandle(hung_);
        current_ = nullptr;
    }
    test_browser(const test_browser&) = delete;
    test_browser& operator=(const test_browser&) = delete;

    bool started() const { return started_; }
    // From its return on, its thread takes no message until resume().
    void hang() {
        ResetEvent(resume_);
        ResetEvent(hung_);
        PostThreadMessageW(thread_id_, hang_message, 0, 0);
        WaitForSingleObject(hung_, 20000);
    }
    void resume() { SetEvent(resume_); }

private:
    static constexpr UINT hang_message = WM_APP + 1;
    // DDEML's callback carries no context: the one server of the moment.
    static test_browser* current_;

    HDDEDATA data(const void* bytes, std::size_t size, HSZ item, UINT format) {
        return DdeCreateDataHandle(instance_, static_cast<LPBYTE>(const_cast<void*>(bytes)), static_cast<DWORD>(size),
                                   0, item, format, 0);
    }

    static HDDEDATA CALLBACK callback(UINT type, UINT format, HCONV, HSZ first, HSZ second, HDDEDATA, ULONG_PTR,
                                      ULONG_PTR) {
        test_browser* server = current_;
        if (!server) return nullptr;
        if (type == XTYP_CONNECT) {
            return reinterpret_cast<HDDEDATA>(DdeCmpStringHandles(first, server->topic_) == 0 ? TRUE : FALSE);
        }
        if (type != XTYP_REQUEST || DdeCmpStringHandles(second, server->item_) != 0) return nullptr;
        if (format == CF_UNICODETEXT && server->offered_.unicode) {
            const wide_string text = to_wstr(server->reply_);
            return server->data(text.c_str(), (text.size() + 1) * sizeof(wide_char), second, CF_UNICODETEXT);
        }
        if (format == CF_TEXT && server->offered_.plain) {
            const std::string ansi = server->ansi_reply();
            return server->data(ansi.c_str(), ansi.size() + 1, second, CF_TEXT);
        }
        return nullptr;
    }

    // The reply in the system's ANSI code page, as a program that speaks
    // only plain text holds it.
    std::string ansi_reply() const {
        const wide_string text = to_wstr(reply_);
        const wchar_t* units = reinterpret_cast<const wchar_t*>(text.c_str());
        const int size = WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
        if (size > 0) WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
        return bytes;
    }

    void run(const wchar_t* service) {
        thread_id_ = GetCurrentThreadId();
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue
        std::unique_ptr<accessible_windows> window;
        if (with_window_) {
            window = std::make_unique<accessible_windows>();
            in_front_ = window->show_edit(L"https://example.com/") != nullptr;
        }
        if (DdeInitializeW(&instance_, callback, APPCLASS_STANDARD | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                           0) == DMLERR_NO_ERROR) {
            service_ = DdeCreateStringHandleW(instance_, service, CP_WINUNICODE);
            topic_ = DdeCreateStringHandleW(instance_, L"WWW_GetWindowInfo", CP_WINUNICODE);
            item_ = DdeCreateStringHandleW(instance_, L"sURL", CP_WINUNICODE);
            registered_ = DdeNameService(instance_, service_, nullptr, DNS_REGISTER) != nullptr;
        }
        SetEvent(ready_);
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.hwnd == nullptr && message.message == hang_message) {
                // Hung: no message is taken, bounded so a failed test still ends.
                SetEvent(hung_);
                WaitForSingleObject(resume_, 60000);
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (instance_) {
            DdeNameService(instance_, service_, nullptr, DNS_UNREGISTER);
            DdeFreeStringHandle(instance_, service_);
            DdeFreeStringHandle(instance_, topic_);
            DdeFreeStringHandle(instance_, item_);
            DdeUninitialize(instance_);
        }
    }

    std::string reply_;
    dde_formats offered_;
    bool with_window_;
    HANDLE ready_ = nullptr;
    HANDLE resume_ = nullptr;
    HANDLE hung_ = nullptr;
    std::thread thread_;
    DWORD thread_id_ = 0;
    DWORD instance_ = 0;
    HSZ service_ = nullptr;
    HSZ topic_ = nullptr;
    HSZ item_ = nullptr;
    bool registered_ = false;
    bool in_front_ = false;
    bool started_ = false;
};

test_browser* test_browser::current_ = nullptr;

class AddressReaderWin32Test : public ::testing::Test {
protected:
    AddressReaderWin32Test() {
        guard_.settings().set_debug_log_level(
            static_cast<std::int32_t>(log_mask::url_capture | log_mask::user_4 | log_mask::error));
    }
    bool logged(const std::string& text) const { return guard_.log_text().find(text) != std::string::npos; }

    // A browser-like window in front with an edit control holding text.
    HWND show_edit(const wchar_t* text) {
        HWND frame = windows_.create(L"Test browser");
        if (!frame) return nullptr;
        HWND edit = CreateWindowExW(0, L"Edit", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 180, 20, frame, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        if (!edit || !test_windows::bring_to_front(frame)) return nullptr;
        SetFocus(edit);
        return edit;
    }
    // In a session that blocks it, a blocked address in the edit control is
    // read as it is and the control then holds the block page.
    static void expect_block_page_written(extended_info_grabber& reader, HWND edit) {
        installed<fake_clock> clock(start_ticks);
        focus_session session({"blocked.example"});
        const std::string blocked = "https://blocked.example/page";
        SetWindowTextW(edit, L"https://blocked.example/page");
        EXPECT_EQ(reader.get_extended_info(), blocked);
        EXPECT_EQ(text_of(edit), session.block_page_for(blocked));
    }
    static std::string text_of(HWND window) {
        wchar_t text[512] = {};
        const int length = GetWindowTextW(window, text, 512);
        return to_str(wide_string(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length)));
    }

    config_guard guard_;
    test_windows windows_;
};

// DDE through the system whatever window of the desktop is in front (another
// test program's may be busy for a moment): the readers' look at the window
// in front is given one that answers.
class DdeWin32Test : public AddressReaderWin32Test {
protected:
    installed<fake_window_tree> front_;
};

TEST_F(DdeWin32Test, ReadsTheAddressFromAServerTheTestRegistered) {
    test_browser server(L"WendlowTestBrowser", "\"https://example.com/\",\"Example Domain\",\"\"");
    ASSERT_TRUE(server.started());
    windows_extended_info_grabber_url_dde reader("WendlowTestBrowser", "WendlowTestBrowser", "dde", guard_.settings());
    EXPECT_EQ(reader.get_extended_info(), example);
    // And again: every call has its own instance and conversation.
    EXPECT_EQ(reader.get_extended_info(), example);
}

TEST_F(DdeWin32Test, AsksForUnicodeTextFirstAndTakesPlainTextInTheAnsiCodePage) {
    const std::string address = "https://caf\xC3\xA9.example/";
    const struct {
        const char* what;
        dde_formats offered;
    } cases[] = {
        {"Unicode text only", {true, false}},
        {"plain text only", {false, true}},
        {"both", {true, true}},
    };
    for (const auto& entry : cases) {
        test_browser server(L"WendlowAccentBrowser", "\"" + address + "\",\"Caf\xC3\xA9\"", entry.offered);
        ASSERT_TRUE(server.started()) << entry.what;
        windows_extended_info_grabber_url_dde reader("WendlowAccentBrowser", "WendlowAccentBrowser", "dde",
                                                     guard_.settings());
        EXPECT_EQ(reader.get_extended_info(), address) << entry.what;
    }
}

TEST_F(DdeWin32Test, ReplyIsReadAtMost254Bytes) {
    test_browser server(L"WendlowLongBrowser", "\"" + std::string(400, 'a') + "\",\"\"");
    ASSERT_TRUE(server.started());
    windows_extended_info_grabber_url_dde reader("WendlowLongBrowser", "WendlowLongBrowser", "dde", guard_.settings());
    EXPECT_EQ(reader.get_extended_info(), std::string(253, 'a'));
}

TEST_F(DdeWin32Test, WithoutAServerGivesNothing) {
    windows_extended_info_grabber_url_dde reader("WendlowNoSuchBrowser", "WendlowNoSuchBrowser", "dde",
                                                 guard_.settings());
    EXPECT_EQ(reader.get_extended_info(), "");
    EXPECT_TRUE(logged("[url_dde]DDE Connection Failed"));
}

TEST_F(AddressReaderWin32Test, AddressBarReadsTheEditControlAndRedirectsABlockedAddress) {
    HWND edit = show_edit(L"https://example.com/");
    if (!edit) GTEST_SKIP() << "the window did not come to the front";
    windows_extended_info_grabber_url_ie reader("iexplore", "iexplore", "iexplore", guard_.settings());
    EXPECT_EQ(reader.get_extended_info(), example);
    EXPECT_EQ(text_of(edit), example);
    expect_block_page_written(reader, edit);
}

// Wine's standard window objects answer none of the queries (child count,
// role, state, value): the walk ends at the window object of the window in
// front, as it does here.
TEST_F(AddressReaderWin32Test, AccessibilityWalkEndsAtWinesStandardWindowObject) {
    HWND edit = show_edit(L"https://example.com/");
    if (!edit) GTEST_SKIP() << "the window did not come to the front";
    accessibility_options options;
    options.tree_depth = 5;
    windows_extended_info_grabber_url reader("chrome", "chrome", "accessibility", guard_.settings(), options);
    EXPECT_EQ(reader.get_extended_info(), "");
    EXPECT_TRUE(logged("[windows_extended_info_grabber_url]AccessibleObjectFromWindow result: 0"));
    EXPECT_TRUE(logged("[windows_extended_info_grabber_url]get_accChildCount result: 0"));
}

TEST_F(AddressReaderWin32Test, AccessibilityWalkReadsTheEditControlAndRewritesABlockedAddress) {
    accessible_windows windows;
    HWND edit = windows.show_edit(L"https://example.com/");
    if (!edit) GTEST_SKIP() << "the window did not come to the front";
    installed<fake_keyboard> keyboard;  // no real keys into the desktop
    keyboard.set_foreground_window(reinterpret_cast<platform::window_id>(windows.frame()));
    accessibility_options options;
    options.tree_depth = 5;
    windows_extended_info_grabber_url reader("chrome", "chrome", "accessibility", guard_.settings(), options);
    EXPECT_EQ(reader.get_extended_info(), example);
    EXPECT_TRUE(keyboard.actions().empty());
    // No IAccessible2 here: the value is set, and only Enter is typed.
    expect_block_page_written(reader, edit);
    bool typed_nothing = false;
    for (const platform::keyboard_action& action : keyboard.actions()) {
        if (action.what == platform::keyboard_action::kind::send_inputs) typed_nothing = action.inputs.empty();
    }
    EXPECT_TRUE(typed_nothing);
}

// A reading on a thread of its own, waited for at most a bound far beyond the
// readers' limits: a reading still running then was held by the browser.
std::future<std::string> reading_of(extended_info_grabber& reader) {
    return std::async(std::launch::async, [&reader] { return reader.get_extended_info(); });
}

TEST_F(AddressReaderWin32Test, AHungBrowserInFrontHoldsNoReadingAndTheNextReadingRuns) {
    test_browser browser(L"WendlowHangingBrowser", "\"https://example.com/\",\"Example\"", {true, true}, true);
    if (!browser.started()) GTEST_SKIP() << "the browser's window did not come to the front";
    accessibility_options options;
    options.tree_depth = 5;
    windows_extended_info_grabber_url accessibility("chrome", "chrome", "accessibility", guard_.settings(), options);
    windows_extended_info_grabber_url_dde dde("WendlowHangingBrowser", "WendlowHangingBrowser", "dde",
                                              guard_.settings());
    // While it answers, both read its address.
    EXPECT_EQ(accessibility.get_extended_info(), example);
    EXPECT_EQ(dde.get_extended_info(), example);

    browser.hang();
    for (int scan = 0; scan < 2; ++scan) {
        for (extended_info_grabber* reader : {static_cast<extended_info_grabber*>(&accessibility),
                                              static_cast<extended_info_grabber*>(&dde)}) {
            std::future<std::string> reading = reading_of(*reader);
            if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                ADD_FAILURE() << "scan " << scan << ": " << reader->method_id() << " was held by the hung browser";
                browser.resume();  // so that the held reading ends
                reading.get();
                browser.hang();
                continue;
            }
            EXPECT_EQ(reading.get(), "") << reader->method_id();
        }
    }
    EXPECT_TRUE(logged("[windows_extended_info_grabber_url]the window in front is not responding; its tree is not read"));
    EXPECT_TRUE(logged("[url_dde]the window in front is not responding; DDE is not asked"));

    browser.resume();
    EXPECT_EQ(dde.get_extended_info(), example);
}

}  // namespace
}  // namespace tests
}  // namespace wl

#endif  // _WIN32
