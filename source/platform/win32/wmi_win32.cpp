#include "platform/win32/wmi_win32.h"

// After windows.h (through the header):
#include <objbase.h>
#include <wbemcli.h>

#include <optional>
#include <utility>

#include "platform/win32/win32_text.h"

namespace wl {
namespace platform {
namespace win32 {
namespace {

// A hung WMI provider must not hold the scanning thread for ever: a fetch
// waits this long for its row.
constexpr long fetch_milliseconds = 5000;
constexpr int row_limit = 50;

std::string code(HRESULT result) { return std::to_string(static_cast<long>(result)); }

void note(foreground_notes& notes, foreground_note::kind_type kind, const std::string& text) {
    notes.push_back({kind, text});
}

// The errors of a connection that no longer reaches the service (it was
// restarted, or its process ended): the next query connects anew.
bool connection_lost(HRESULT status) {
    switch (static_cast<unsigned long>(status)) {
    case 0x80010108ul:  // RPC_E_DISCONNECTED
    case 0x80010007ul:  // RPC_E_SERVER_DIED
    case 0x80010012ul:  // RPC_E_SERVER_DIED_DNE
    case 0x800401FDul:  // CO_E_OBJNOTCONNECTED
    case 0x800706BAul:  // RPC_S_SERVER_UNAVAILABLE
    case 0x800706BEul:  // RPC_S_CALL_FAILED
    case 0x800706BFul:  // RPC_S_CALL_FAILED_DNE
    case 0x80041015ul:  // WBEM_E_TRANSPORT_FAILURE
        return true;
    default:
        return false;
    }
}

class bstr {
public:
    explicit bstr(const std::wstring& text) : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~bstr() { SysFreeString(value_); }
    bstr(const bstr&) = delete;
    bstr& operator=(const bstr&) = delete;
    BSTR get() const { return value_; }

private:
    BSTR value_;
};

class system_services : public wmi_services {
public:
    explicit system_services(IWbemServices* services) : services_(services) {}
    ~system_services() override { services_->Release(); }
    system_services(const system_services&) = delete;
    system_services& operator=(const system_services&) = delete;

    wmi_rows select(const std::wstring& query, const std::wstring& property) override {
        wmi_rows rows;
        IEnumWbemClassObject* enumerator = nullptr;
        const bstr language(L"WQL");
        const bstr text(query);
        rows.status = services_->ExecQuery(language.get(), text.get(),
                                           WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, &enumerator);
        if (FAILED(rows.status) || enumerator == nullptr) {
            rows.result = wmi_rows::outcome::query_failed;
            return rows;
        }
        for (int count = 0; count < row_limit; ++count) {
            IWbemClassObject* row = nullptr;
            ULONG returned = 0;
            const HRESULT fetched = enumerator->Next(fetch_milliseconds, 1, &row, &returned);
            if (FAILED(fetched) || fetched == WBEM_S_TIMEDOUT) {
                if (row) row->Release();
                rows.result = wmi_rows::outcome::fetch_failed;
                rows.status = fetched;
                break;
            }
            if (returned == 0 || row == nullptr) break;
            VARIANT value;
            VariantInit(&value);
            rows.status = row->Get(property.c_str(), 0, &value, nullptr, nullptr);
            const bool is_text = SUCCEEDED(rows.status) && value.vt == VT_BSTR && value.bstrVal;
            if (is_text) rows.text = utf8(value.bstrVal, SysStringLen(value.bstrVal));
            VariantClear(&value);
            row->Release();
            if (!is_text) {
                rows.result = wmi_rows::outcome::value_failed;
                break;
            }
        }
        enumerator->Release();
        if (rows.result != wmi_rows::outcome::read) rows.text.clear();
        return rows;
    }

private:
    IWbemServices* services_;
};

class system_com_calls : public com_calls {
public:
    HRESULT keep_multithreaded_apartment() override {
        // Kept for the life of the process: the cookie is never given back.
        CO_MTA_USAGE_COOKIE cookie = nullptr;
        return CoIncrementMTAUsage(&cookie);
    }
    HRESULT join_multithreaded_apartment() override { return CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void leave_apartment() override { CoUninitialize(); }
    HRESULT initialize_security() override {
        return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                                    nullptr, EOAC_NONE, nullptr);
    }
    apartment thread_apartment() override {
        APTTYPE type = APTTYPE_CURRENT;
        APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
        if (FAILED(CoGetApartmentType(&type, &qualifier))) return apartment::none;
        if (type == APTTYPE_MTA) {
            return qualifier == APTTYPEQUALIFIER_IMPLICIT_MTA ? apartment::none : apartment::multithreaded;
        }
        return apartment::single_threaded;
    }
    wmi_connection connect() override {
        wmi_connection connection;
        IWbemLocator* locator = nullptr;
        connection.status = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                             reinterpret_cast<void**>(&locator));
        if (FAILED(connection.status) || locator == nullptr) {
            connection.result = wmi_connection::outcome::no_locator;
            return connection;
        }
        IWbemServices* services = nullptr;
        const bstr name_space(L"ROOT\\CIMV2");
        connection.status = locator->ConnectServer(name_space.get(), nullptr, nullptr, nullptr,
                                                   WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, &services);
        locator->Release();
        if (FAILED(connection.status) || services == nullptr) {
            connection.result = wmi_connection::outcome::not_connected;
            return connection;
        }
        connection.blanket = CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                               RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
        connection.result = wmi_connection::outcome::connected;
        connection.services = std::make_unique<system_services>(services);
        return connection;
    }
};

}  // namespace

foreground_notes wmi_client::prepare_process() {
    std::lock_guard<std::mutex> guard(lock_);
    foreground_notes notes;
    if (prepared_) return notes;
    prepared_ = true;
    const HRESULT kept = calls_.keep_multithreaded_apartment();
    apartment_kept_ = SUCCEEDED(kept);
    if (!apartment_kept_) {
        note(notes, foreground_note::warning, "[windows_grabber]Failed to initialize COM library. Error code = " + code(kept));
    }
    // Security is set from a thread with COM: one without its own joins the
    // multithreaded apartment for this call only.
    const bool joined =
        calls_.thread_apartment() == apartment::none && SUCCEEDED(calls_.join_multithreaded_apartment());
    const HRESULT security = calls_.initialize_security();
    if (FAILED(security) && security != RPC_E_TOO_LATE) {
        note(notes, foreground_note::warning,
             "[windows_grabber]Failed to initialize security. Error code = " + code(security));
    }
    if (joined) calls_.leave_apartment();
    return notes;
}

bool wmi_client::connect(std::unique_ptr<wmi_services>& services, foreground_notes& notes,
                         const std::string& attempt) {
    wmi_connection connection = calls_.connect();
    switch (connection.result) {
    case wmi_connection::outcome::no_locator:
        note(notes, foreground_note::error, attempt);
        note(notes, foreground_note::error,
             "[windows_grabber:CoCreateInstance]Failed to create IWbemLocator object. hres: " + code(connection.status));
        return false;
    case wmi_connection::outcome::not_connected:
        note(notes, foreground_note::error, attempt);
        note(notes, foreground_note::error,
             "[windows_grabber::locator->ConnectServer]Could not connect. hres: " + code(connection.status));
        return false;
    case wmi_connection::outcome::connected:
        break;
    }
    if (FAILED(connection.blanket)) {
        // The process's own security then applies; the query may still work.
        note(notes, foreground_note::warning,
             "[windows_grabber::CoSetProxyBlanket]Could not set the connection's security. hres: " +
                 code(connection.blanket));
    }
    services = std::move(connection.services);
    return services != nullptr;
}

std::optional<wmi_rows> wmi_client::run(const std::wstring& query, const std::wstring& property,
                                        foreground_notes& notes, const std::string& attempt) {
    const apartment here = calls_.thread_apartment();
    std::unique_lock<std::mutex> guard(lock_);
    if (here == apartment::multithreaded || (here == apartment::none && apartment_kept_)) {
        if (!kept_ && !connect(kept_, notes, attempt)) return std::nullopt;
        wmi_rows rows = kept_->select(query, property);
        if (rows.result != wmi_rows::outcome::read && connection_lost(rows.status)) kept_.reset();
        return rows;
    }
    guard.unlock();
    // A single-threaded apartment cannot call through the kept connection;
    // a thread without COM, while the apartment could not be kept, joins it
    // for this query only.
    const bool joined = here == apartment::none && SUCCEEDED(calls_.join_multithreaded_apartment());
    if (here == apartment::none && !joined) {
        note(notes, foreground_note::error, attempt);
        note(notes, foreground_note::error, "[windows_grabber]Failed to initialize COM library for the query");
        return std::nullopt;
    }
    std::optional<wmi_rows> rows;
    std::unique_ptr<wmi_services> own;
    if (connect(own, notes, attempt)) rows = own->select(query, property);
    own.reset();
    if (joined) calls_.leave_apartment();
    return rows;
}

std::string wmi_client::query(const std::string& query, const std::string& property, foreground_notes& notes) {
    const foreground_notes prepared = prepare_process();
    notes.insert(notes.end(), prepared.begin(), prepared.end());
    const std::string attempt =
        "[windows_grabber:query_wmi] Attempting query \"" + query + "\" for property \"" + property + "\"";
    const std::optional<wmi_rows> rows = run(wide(query), wide(property), notes, attempt);
    if (!rows) return std::string();  // connecting failed, and said so
    std::string failure;
    switch (rows->result) {
    case wmi_rows::outcome::read:
        return rows->text;
    case wmi_rows::outcome::query_failed:
        failure = "[windows_grabber::service->ExecQuery] Query for processes failed. hres: ";
        break;
    case wmi_rows::outcome::fetch_failed:
        failure = "[windows_grabber::pEnumerator] Query for processes failed.hres:  ";
        break;
    case wmi_rows::outcome::value_failed:
        failure = "[windows_grabber::pclsObj->Get]Query for processes failed. hres: ";
        break;
    }
    note(notes, foreground_note::error, attempt);
    note(notes, foreground_note::error, failure + code(rows->status));
    return std::string();
}

wmi_client& system_wmi() {
    static system_com_calls calls;
    static wmi_client client(calls);
    return client;
}

}  // namespace win32
}  // namespace platform
}  // namespace wl
