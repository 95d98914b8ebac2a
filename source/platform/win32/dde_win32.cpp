// A DDE client on Windows through DDEML: a client-only instance, one
// conversation per request, the item as Unicode text when the server gives
// it, else as plain text in the ANSI code page.

#include <windows.h>
// After windows.h:
#include <ddeml.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dde.h"
#include "platform/unicode.h"
#include "platform/win32/win32_text.h"

namespace wl {
namespace platform {
namespace {

HDDEDATA CALLBACK answers_nothing(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// A string handle of one instance, freed at the end of its scope.
class string_handle {
public:
    string_handle(DWORD instance, const std::string& text) : instance_(instance) {
        const wide_string converted = unicode::utf8_to_utf16(text);
        handle_ = DdeCreateStringHandleW(instance, reinterpret_cast<LPCWSTR>(converted.c_str()), CP_WINUNICODE);
    }
    ~string_handle() {
        if (handle_) DdeFreeStringHandle(instance_, handle_);
    }
    string_handle(const string_handle&) = delete;
    string_handle& operator=(const string_handle&) = delete;
    HSZ get() const { return handle_; }

private:
    DWORD instance_;
    HSZ handle_;
};

class ddeml_conversation : public dde_conversation {
public:
    ddeml_conversation(DWORD instance, HCONV conversation) : instance_(instance), conversation_(conversation) {}
    ~ddeml_conversation() override { DdeDisconnect(conversation_); }
    ddeml_conversation(const ddeml_conversation&) = delete;
    ddeml_conversation& operator=(const ddeml_conversation&) = delete;

    bool request(const std::string& item, std::chrono::milliseconds timeout, std::size_t limit,
                 std::string& data) override {
        data.clear();
        const string_handle name(instance_, item);
        if (!name.get()) return false;
        const DWORD milliseconds = static_cast<DWORD>(timeout.count());
        if (HDDEDATA unicode = ask(name.get(), CF_UNICODETEXT, milliseconds)) {
            const std::vector<unsigned char> bytes = take(unicode, limit * sizeof(wchar_t));
            std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
            if (!text.empty()) std::memcpy(&text[0], bytes.data(), text.size() * sizeof(wchar_t));
            data = utf8_up_to_nul(text);
            return true;
        }
        // Plain text only from a server that declined Unicode text: one that
        // did not answer in time (or ended) is not asked a second time.
        if (DdeGetLastError(instance_) != DMLERR_NOTPROCESSED) return false;
        HDDEDATA plain = ask(name.get(), CF_TEXT, milliseconds);
        if (!plain) return false;
        const std::vector<unsigned char> bytes = take(plain, limit);
        std::wstring text;
        if (!bytes.empty()) {
            const char* ansi = reinterpret_cast<const char*>(bytes.data());
            const int units = MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(bytes.size()), nullptr, 0);
            text.assign(units > 0 ? static_cast<std::size_t>(units) : 0, L'\0');
            if (units > 0) MultiByteToWideChar(CP_ACP, 0, ansi, static_cast<int>(bytes.size()), &text[0], units);
        }
        data = utf8_up_to_nul(text);
        return true;
    }

private:
    HDDEDATA ask(HSZ item, UINT format, DWORD milliseconds) {
        return DdeClientTransaction(nullptr, 0, conversation_, item, format, XTYP_REQUEST, milliseconds, nullptr);
    }

    // At most limit bytes of a reply, which is then freed.
    static std::vector<unsigned char> take(HDDEDATA reply, std::size_t limit) {
        const DWORD size = DdeGetData(reply, nullptr, 0, 0);
        std::vector<unsigned char> bytes(size < limit ? size : limit);
        const DWORD copied = bytes.empty() ? 0 : DdeGetData(reply, bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        DdeFreeDataHandle(reply);
        bytes.resize(copied < bytes.size() ? copied : bytes.size());
        return bytes;
    }

    static std::string utf8_up_to_nul(const std::wstring& text) {
        const std::size_t end = text.find(L'\0');
        return win32::utf8(text.data(), end == std::wstring::npos ? text.size() : end);
    }

    DWORD instance_;
    HCONV conversation_;
};

class ddeml_client : public dde_client {
public:
    explicit ddeml_client(DWORD instance) : instance_(instance) {}
    ~ddeml_client() override { DdeUninitialize(instance_); }
    ddeml_client(const ddeml_client&) = delete;
    ddeml_client& operator=(const ddeml_client&) = delete;

    std::unique_ptr<dde_conversation> connect(const std::string& service, const std::string& topic) override {
        const string_handle service_name(instance_, service);
        const string_handle topic_name(instance_, topic);
        if (!service_name.get() || !topic_name.get()) return nullptr;
        HCONV conversation = DdeConnect(instance_, service_name.get(), topic_name.get(), nullptr);
        if (!conversation) return nullptr;
        return std::make_unique<ddeml_conversation>(instance_, conversation);
    }

private:
    DWORD instance_;
};

class ddeml_service : public dde_service {
public:
    std::unique_ptr<dde_client> start_client(std::uint32_t& error) override {
        DWORD instance = 0;
        const UINT result = DdeInitializeW(&instance, answers_nothing, APPCMD_CLIENTONLY, 0);
        error = result;
        if (result != DMLERR_NO_ERROR) return nullptr;
        return std::make_unique<ddeml_client>(instance);
    }
};

}  // namespace

template <>
dde_service& service_slot<dde_service>::system() {
    static ddeml_service instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
