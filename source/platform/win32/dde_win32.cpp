// A DDE client on Windows through DDEML: a client-only instance, one
// conversation per request, the item as clipboard-format text.

#include <windows.h>
// After windows.h:
#include <ddeml.h>

#include <string>
#include <vector>

#include "platform/dde.h"
#include "platform/unicode.h"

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
        HDDEDATA reply = DdeClientTransaction(nullptr, 0, conversation_, name.get(), CF_TEXT, XTYP_REQUEST,
                                              static_cast<DWORD>(timeout.count()), nullptr);
        if (!reply) return false;
        const DWORD size = DdeGetData(reply, nullptr, 0, 0);
        std::vector<char> bytes(size < limit ? size : limit);
        const DWORD copied =
            bytes.empty() ? 0 : DdeGetData(reply, reinterpret_cast<LPBYTE>(bytes.data()), static_cast<DWORD>(bytes.size()), 0);
        DdeFreeDataHandle(reply);
        data.assign(bytes.data(), copied < bytes.size() ? copied : bytes.size());
        const std::size_t end = data.find('\0');
        if (end != std::string::npos) data.resize(end);
        return true;
    }

private:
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
