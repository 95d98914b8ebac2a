#pragma once
// WMI for the Windows back ends, and the COM set-up it needs.
//
// COM: the process keeps the multithreaded apartment for its whole life
// (CoIncrementMTAUsage), so a thread that has not initialised COM itself is
// in it implicitly and no thread of ours has to be initialised, or to pump
// messages, for WMI. The program's UI thread is never initialised here: it
// is the UI's, which makes it a single-threaded apartment that pumps. The
// process's security is set once; when another component of the process
// set it first (RPC_E_TOO_LATE), that is no failure: each WMI connection
// sets its own proxy security (CoSetProxyBlanket) after connecting.
//
// WMI: one connection, made on first need and kept, serves every query from
// a thread in the multithreaded apartment; a thread in a single-threaded
// apartment (whose calls cannot use another apartment's connection) gets a
// connection of its own for its query. A kept connection that breaks (the
// service restarted) is dropped, and the next query connects anew.
//
// The COM and WMI calls are behind com_calls, so that tests give the
// system's answers.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foreground_window.h"

namespace wl {
namespace platform {
namespace win32 {

// What one query's rows gave.
struct wmi_rows {
    enum class outcome {
        read,           // every row fetched had the property as text
        query_failed,   // ExecQuery failed
        fetch_failed,   // a row did not come within the fetch limit
        value_failed,   // a row's property was missing or no text
    };
    outcome result = outcome::read;
    HRESULT status = S_OK;
    // The property of the last row read (at most 50 rows are read).
    std::string text;
};

// A connection to ROOT\CIMV2 with its proxy security set.
class wmi_services {
public:
    virtual ~wmi_services() = default;
    // A WQL query, forward-only and returning at once, rows fetched one at
    // a time with a bounded wait.
    virtual wmi_rows select(const std::wstring& query, const std::wstring& property) = 0;
};

struct wmi_connection {
    enum class outcome { connected, no_locator, not_connected };
    outcome result = outcome::not_connected;
    HRESULT status = S_OK;
    // CoSetProxyBlanket's result when connected.
    HRESULT blanket = S_OK;
    std::unique_ptr<wmi_services> services;
};

enum class apartment { none, multithreaded, single_threaded };

class com_calls {
public:
    virtual ~com_calls() = default;
    // CoIncrementMTAUsage.
    virtual HRESULT keep_multithreaded_apartment() = 0;
    // CoInitializeEx(COINIT_MULTITHREADED) and CoUninitialize on the
    // calling thread.
    virtual HRESULT join_multithreaded_apartment() = 0;
    virtual void leave_apartment() = 0;
    // CoInitializeSecurity: default authentication level, impersonation.
    virtual HRESULT initialize_security() = 0;
    // CoGetApartmentType of the calling thread.
    virtual apartment thread_apartment() = 0;
    // The WMI locator (in process), ConnectServer(ROOT\CIMV2, the caller's
    // credentials, WBEM_FLAG_CONNECT_USE_MAX_WAIT) and CoSetProxyBlanket
    // (RPC_C_AUTHN_WINNT, RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE).
    virtual wmi_connection connect() = 0;
};

class wmi_client {
public:
    explicit wmi_client(com_calls& calls) : calls_(calls) {}

    // The process's COM set-up, once; the notes tell what failed.
    foreground_notes prepare_process();

    // One property of a query's rows (the last of at most 50); empty when
    // the query does not succeed, which the notes then tell.
    std::string query(const std::string& query, const std::string& property, foreground_notes& notes);

private:
    // None when no connection could be had (the notes tell why).
    std::optional<wmi_rows> run(const std::wstring& query, const std::wstring& property, foreground_notes& notes,
                                const std::string& attempt);
    bool connect(std::unique_ptr<wmi_services>& services, foreground_notes& notes, const std::string& attempt);

    com_calls& calls_;
    std::mutex lock_;
    bool prepared_ = false;
    bool apartment_kept_ = false;
    std::unique_ptr<wmi_services> kept_;
};

// The client over the system's own COM and WMI.
wmi_client& system_wmi();

}  // namespace win32
}  // namespace platform
}  // namespace wl
