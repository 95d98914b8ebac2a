// The Win32 back end of the foreground-window service against windows the
// test creates (under wine in the cross-build's test run).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foreground_window.h"
#include "platform/unicode.h"
#include "platform/win32/process_image_win32.h"
#include "platform/win32/wmi_win32.h"
#include "support/test_windows_win32.h"

namespace {

using namespace wl::platform;

std::string own_executable_path() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return unicode::utf8_from_utf16(wl::wide_string(reinterpret_cast<const char16_t*>(buffer), length));
}

class ForegroundWindowWin32Test : public ::testing::Test {
protected:
    foreground_window_service& service() { return service_slot<foreground_window_service>::system(); }
    static bool bring_to_front(HWND window) { return wl::tests::test_windows::bring_to_front(window); }
    HWND create(const wchar_t* title, HWND owner = nullptr) { return windows_.create(title, owner); }

    wl::tests::test_windows windows_;
};

TEST_F(ForegroundWindowWin32Test, ReadsTheWindowInFrontAndItsProcess) {
    HWND window = create(L"Wendlow test = \x00e9t\x00e9");
    ASSERT_NE(window, nullptr);
    if (!bring_to_front(window)) GTEST_SKIP() << "the window did not come to the front";

    const foreground_sample sample = service().sample();
    EXPECT_EQ(sample.process_id, GetCurrentProcessId());
    EXPECT_EQ(sample.window_title, "Wendlow test = \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(sample.process_path, own_executable_path());
    EXPECT_EQ(sample.process_name, "platform_tests.exe");
}

TEST_F(ForegroundWindowWin32Test, AModalDialogShowsItsDisabledOwnersTitle) {
    HWND owner = create(L"Report");
    HWND dialog = create(L"Save as", owner);
    ASSERT_NE(dialog, nullptr);
    EnableWindow(owner, FALSE);
    if (!bring_to_front(dialog)) GTEST_SKIP() << "the dialog did not come to the front";
    EXPECT_EQ(service().sample().window_title, "Report");

    // An owner without a title: the dialog's own.
    SetWindowTextW(owner, L"");
    EXPECT_EQ(service().sample().window_title, "Save as");

    // An enabled owner: the dialog is not modal, its own title.
    SetWindowTextW(owner, L"Report");
    EnableWindow(owner, TRUE);
    bring_to_front(dialog);
    EXPECT_EQ(service().sample().window_title, "Save as");
}

TEST_F(ForegroundWindowWin32Test, VersionIdentityAndProcessQuery) {
    // The test program carries no version resource.
    EXPECT_EQ(service().product_version(own_executable_path()), "");
    EXPECT_EQ(service().product_version("C:\\no such folder\\none.exe"), "");
    const std::string kernel = service().product_version("C:\\windows\\system32\\kernel32.dll");
    EXPECT_NE(kernel, "");
    EXPECT_EQ(std::count(kernel.begin(), kernel.end(), '.'), 3);

    EXPECT_FALSE(service().user_name().text.empty());
    const std::string computer = service().computer_name();
    EXPECT_FALSE(computer.empty());
    EXPECT_LE(computer.size(), 15u);

    const noted_text name = service().process_by_query(GetCurrentProcessId(), false);
    EXPECT_EQ(name.text, "platform_tests.exe");
}

// ---- which executable a process runs: the order of the ways to ask ----

class scripted_image_calls : public win32::process_image_calls {
public:
    win32::image_path_read full{true, "C:\\Windows\\System32\\Taskmgr.exe", ""};
    win32::module_read module{true, true, "Taskmgr.exe", "C:\\Windows\\System32\\Taskmgr.exe", {}};
    std::vector<std::string> asked;

    win32::image_path_read full_image_path(std::uint32_t) override {
        asked.push_back("limited");
        return full;
    }
    win32::module_read first_module(std::uint32_t, bool, bool) override {
        asked.push_back("modules");
        return module;
    }
    std::string query(std::uint32_t, bool path_wanted, foreground_notes&) override {
        asked.push_back(path_wanted ? "wmi path" : "wmi name");
        return path_wanted ? "C:\\wmi\\app.exe" : "app.exe";
    }
};

TEST(ProcessImageWin32Test, LimitedRightsFirstThenTheModulesThenWmi) {
    const win32::image_path_read refused{false, "", "Access is denied."};
    struct row {
        const char* what;
        win32::image_path_read full;
        win32::module_read module;
        std::vector<std::string> asked;
        std::string name;
        std::string path;
    };
    const std::string path = "C:\\Windows\\System32\\Taskmgr.exe";
    const std::vector<row> rows = {
        // An elevated window in front: limited rights read it, nothing else is asked.
        {"limited rights", {true, path, ""}, {}, {"limited"}, "Taskmgr.exe", path},
        {"modules", refused, {true, true, "old.exe", "C:\\old.exe", {}}, {"limited", "modules"}, "old.exe",
         "C:\\old.exe"},
        {"modules not listed", refused, {true, false, "", "", {}}, {"limited", "modules", "wmi name", "wmi path"},
         "app.exe", "C:\\wmi\\app.exe"},
        {"not opened", refused, {false, false, "", "", {}}, {"limited", "modules", "wmi name", "wmi path"}, "app.exe",
         "C:\\wmi\\app.exe"},
    };
    for (const row& item : rows) {
        scripted_image_calls calls;
        calls.full = item.full;
        calls.module = item.module;
        foreground_notes notes;
        const win32::process_image image = win32::read_process_image(calls, 42, notes);
        EXPECT_EQ(calls.asked, item.asked) << item.what;
        EXPECT_EQ(image.name, item.name) << item.what;
        EXPECT_EQ(image.path, item.path) << item.what;
    }
}

TEST(ProcessImageWin32Test, TheWayThatFailedIsNoted) {
    scripted_image_calls calls;
    calls.full = {false, "", "Access is denied."};
    foreground_notes notes;
    win32::read_process_image(calls, 42, notes);
    const foreground_note expected{foreground_note::error,
                                   "[windows_grabber:get_process_name_or_filename]QueryFullProcessImageName "
                                   "GetLastError = Access is denied."};
    EXPECT_NE(std::find(notes.begin(), notes.end(), expected), notes.end());
}

TEST_F(ForegroundWindowWin32Test, TheSystemsOwnWaysReadThisProcess) {
    // Limited rights, then the process-status functions, on this very process.
    foreground_notes notes;
    const win32::process_image image =
        win32::read_process_image(win32::system_image_calls(), GetCurrentProcessId(), notes);
    EXPECT_EQ(image.path, own_executable_path());
    EXPECT_EQ(image.name, "platform_tests.exe");
}

// ---- COM and WMI ----

class scripted_services : public win32::wmi_services {
public:
    explicit scripted_services(std::vector<win32::wmi_rows>& answers, std::vector<std::wstring>& queries)
        : answers_(answers), queries_(queries) {}
    win32::wmi_rows select(const std::wstring& query, const std::wstring& property) override {
        queries_.push_back(query + L" / " + property);
        if (answers_.empty()) return win32::wmi_rows{win32::wmi_rows::outcome::read, S_OK, "answer"};
        win32::wmi_rows next = answers_.front();
        answers_.erase(answers_.begin());
        return next;
    }

private:
    std::vector<win32::wmi_rows>& answers_;
    std::vector<std::wstring>& queries_;
};

class scripted_com : public win32::com_calls {
public:
    HRESULT keep_result = S_OK;
    HRESULT security_result = S_OK;
    HRESULT join_result = S_OK;
    win32::apartment here = win32::apartment::none;
    win32::wmi_connection::outcome connect_outcome = win32::wmi_connection::outcome::connected;
    HRESULT blanket_result = S_OK;
    std::vector<win32::wmi_rows> answers;  // of the next selects, in order
    std::vector<std::wstring> queries;
    int kept = 0, joined = 0, left = 0, security = 0, connects = 0;

    HRESULT keep_multithreaded_apartment() override {
        ++kept;
        return keep_result;
    }
    HRESULT join_multithreaded_apartment() override {
        ++joined;
        return join_result;
    }
    void leave_apartment() override { ++left; }
    HRESULT initialize_security() override {
        ++security;
        return security_result;
    }
    win32::apartment thread_apartment() override { return here; }
    win32::wmi_connection connect() override {
        ++connects;
        win32::wmi_connection connection;
        connection.result = connect_outcome;
        connection.status = connect_outcome == win32::wmi_connection::outcome::connected ? S_OK : E_ACCESSDENIED;
        connection.blanket = blanket_result;
        if (connect_outcome == win32::wmi_connection::outcome::connected) {
            connection.services = std::make_unique<scripted_services>(answers, queries);
        }
        return connection;
    }
};

bool has_note(const foreground_notes& notes, const std::string& text) {
    for (const foreground_note& note : notes) {
        if (note.text == text) return true;
    }
    return false;
}

TEST(WmiClientWin32Test, TheProcessIsPreparedOnceWithoutInitialisingTheCallingThreadForLong) {
    scripted_com com;
    win32::wmi_client client(com);
    EXPECT_TRUE(client.prepare_process().empty());
    EXPECT_TRUE(client.prepare_process().empty());
    EXPECT_EQ(com.kept, 1);
    EXPECT_EQ(com.security, 1);
    // Only for the security call: joined and left at once.
    EXPECT_EQ(com.joined, 1);
    EXPECT_EQ(com.left, 1);

    // A thread that is the UI's single-threaded apartment is not touched.
    scripted_com ui_thread;
    ui_thread.here = win32::apartment::single_threaded;
    win32::wmi_client on_ui(ui_thread);
    on_ui.prepare_process();
    EXPECT_EQ(ui_thread.joined, 0);
    EXPECT_EQ(ui_thread.security, 1);
}

TEST(WmiClientWin32Test, SecuritySetFirstByAnotherComponentIsNoFailure) {
    struct row {
        HRESULT security;
        bool noted;
    };
    for (const row item : {row{S_OK, false}, row{RPC_E_TOO_LATE, false}, row{E_ACCESSDENIED, true}}) {
        scripted_com com;
        com.security_result = item.security;
        win32::wmi_client client(com);
        const foreground_notes notes = client.prepare_process();
        EXPECT_EQ(has_note(notes, "[windows_grabber]Failed to initialize security. Error code = " +
                                      std::to_string(static_cast<long>(item.security))),
                  item.noted)
            << std::hex << item.security;
        // Either way the queries go on: each connection sets its own security.
        foreground_notes query_notes;
        EXPECT_EQ(client.query("SELECT Name FROM Win32_Process WHERE ProcessId=4", "Name", query_notes), "answer");
    }
}

TEST(WmiClientWin32Test, OneConnectionServesEveryQueryOfTheMultithreadedApartment) {
    for (const win32::apartment here : {win32::apartment::none, win32::apartment::multithreaded}) {
        scripted_com com;
        com.here = here;
        win32::wmi_client client(com);
        foreground_notes notes;
        for (int query = 0; query < 3; ++query) {
            EXPECT_EQ(client.query("SELECT Model FROM Win32_ComputerSystem", "Model", notes), "answer");
        }
        EXPECT_EQ(com.connects, 1);
        EXPECT_EQ(com.queries, std::vector<std::wstring>(3, L"SELECT Model FROM Win32_ComputerSystem / Model"));
        // The querying thread was never initialised for a query (only for
        // the process's security, and left at once).
        EXPECT_EQ(com.joined, here == win32::apartment::none ? 1 : 0);
        EXPECT_EQ(com.joined, com.left);
        EXPECT_TRUE(notes.empty());
    }
}

TEST(WmiClientWin32Test, ASingleThreadedApartmentConnectsForItsOwnQuery) {
    scripted_com com;
    com.here = win32::apartment::single_threaded;
    win32::wmi_client client(com);
    foreground_notes notes;
    EXPECT_EQ(client.query("SELECT Version FROM Win32_OperatingSystem", "Version", notes), "answer");
    EXPECT_EQ(client.query("SELECT Version FROM Win32_OperatingSystem", "Version", notes), "answer");
    EXPECT_EQ(com.connects, 2);
    EXPECT_EQ(com.joined, 0);
}

TEST(WmiClientWin32Test, WithoutTheKeptApartmentAThreadJoinsItForEachQueryOnly) {
    scripted_com com;
    com.keep_result = E_NOTIMPL;
    win32::wmi_client client(com);
    foreground_notes notes;
    EXPECT_EQ(client.query("SELECT Model FROM Win32_ComputerSystem", "Model", notes), "answer");
    EXPECT_TRUE(has_note(notes, "[windows_grabber]Failed to initialize COM library. Error code = " +
                                    std::to_string(static_cast<long>(E_NOTIMPL))));
    EXPECT_EQ(client.query("SELECT Model FROM Win32_ComputerSystem", "Model", notes), "answer");
    EXPECT_EQ(com.connects, 2);
    EXPECT_EQ(com.joined, 3);  // security, then each query
    EXPECT_EQ(com.left, 3);
}

TEST(WmiClientWin32Test, ALostConnectionIsMadeAnewAndAFailedQueryKeepsIt) {
    scripted_com com;
    win32::wmi_client client(com);
    com.answers = {
        {win32::wmi_rows::outcome::value_failed, static_cast<HRESULT>(0x80041002), ""},  // WBEM_E_NOT_FOUND
        {win32::wmi_rows::outcome::fetch_failed, RPC_E_DISCONNECTED, ""},
    };
    const std::string query = "SELECT ExecutablePath FROM Win32_Process WHERE ProcessId=4";
    foreground_notes notes;
    EXPECT_EQ(client.query(query, "ExecutablePath", notes), "");
    EXPECT_TRUE(has_note(notes, "[windows_grabber:query_wmi] Attempting query \"" + query +
                                    "\" for property \"ExecutablePath\""));
    EXPECT_TRUE(has_note(notes, "[windows_grabber::pclsObj->Get]Query for processes failed. hres: -2147217406"));
    EXPECT_EQ(client.query(query, "ExecutablePath", notes), "");
    EXPECT_EQ(com.connects, 1);
    EXPECT_EQ(client.query(query, "ExecutablePath", notes), "answer");
    EXPECT_EQ(com.connects, 2);
}

TEST(WmiClientWin32Test, AFailedConnectionIsNotedAndTriedAgainByTheNextQuery) {
    scripted_com com;
    com.connect_outcome = win32::wmi_connection::outcome::not_connected;
    win32::wmi_client client(com);
    foreground_notes notes;
    EXPECT_EQ(client.query("SELECT Model FROM Win32_ComputerSystem", "Model", notes), "");
    EXPECT_TRUE(has_note(notes, "[windows_grabber::locator->ConnectServer]Could not connect. hres: " +
                                    std::to_string(static_cast<long>(E_ACCESSDENIED))));
    com.connect_outcome = win32::wmi_connection::outcome::connected;
    com.blanket_result = E_ACCESSDENIED;
    foreground_notes later;
    EXPECT_EQ(client.query("SELECT Model FROM Win32_ComputerSystem", "Model", later), "answer");
    EXPECT_EQ(com.connects, 2);
    EXPECT_TRUE(has_note(later, "[windows_grabber::CoSetProxyBlanket]Could not set the connection's security. hres: " +
                                    std::to_string(static_cast<long>(E_ACCESSDENIED))));
}

}  // namespace

#endif  // _WIN32
