#include "support/mock_service.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#ifndef WENDLOW_MOCK_SERVICE_SCRIPT
#error "WENDLOW_MOCK_SERVICE_SCRIPT must name tests/fixtures/mock_service/mock_service.py"
#endif

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace wl {
namespace tests {

namespace {

constexpr auto start_limit = std::chrono::seconds(20);
constexpr auto stop_limit = std::chrono::seconds(5);
constexpr auto poll_step = std::chrono::milliseconds(20);
// Not the system's PATH one: CI machines may not have its shim.
const char* const default_python = "/usr/bin/python3";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string base64_decode(const std::string& text) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const auto position = alphabet.find(c);
        if (position == std::string::npos) throw std::runtime_error("mock service: bad base64 text");
        value = (value << 6) | static_cast<unsigned>(position);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

std::string base64_encode(const std::string& data) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(data[i]) << 16) |
                           (static_cast<unsigned char>(data[i + 1]) << 8) |
                           static_cast<unsigned char>(data[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (i < data.size()) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < data.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string text_of(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string read_file(const fs::path& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string();
    std::ostringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > limit ? all.substr(all.size() - limit) : all;
}

// The port file once it is there and complete (it is written by rename).
json read_port_file(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(path, error)) return json();
    const std::string text = read_file(path, 1 << 20);
    return json::parse(text, nullptr, false);
}

mock_request request_from(const json& entry) {
    mock_request r;
    r.scheme = text_of(entry, "scheme");
    r.connection = entry.value("connection", 0);
    r.alpn = text_of(entry, "alpn");
    r.http_version = text_of(entry, "http_version");
    r.method = text_of(entry, "method");
    r.target = text_of(entry, "target");
    r.path = text_of(entry, "path");
    r.query = text_of(entry, "query");
    for (const auto& header : entry.at("headers"))
        r.headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
    r.body = base64_decode(text_of(entry, "body_base64"));
    r.multipart = entry.value("multipart", false);
    r.multipart_error = text_of(entry, "multipart_error");
    for (const auto& p : entry.at("parts")) {
        mock_part part;
        part.name = text_of(p, "name");
        part.has_file_name = p.contains("filename") && p.at("filename").is_string();
        part.file_name = text_of(p, "filename");
        part.content_type = text_of(p, "content_type");
        part.data = base64_decode(text_of(p, "data_base64"));
        r.parts.push_back(std::move(part));
    }
    return r;
}

size_t append_reply(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void clear_proxy_environment() {
    // Loopback transfers must not go through a proxy of the machine's setup,
    // and a proxy that a test sets itself must not be bypassed by no_proxy.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "NO_PROXY"}) {
#ifdef _WIN32
        _putenv_s(name, "");
        SetEnvironmentVariableA(name, nullptr);
#else
        unsetenv(name);
#endif
    }
}

#ifdef _WIN32

std::wstring widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// wine's own path conversions, present only when running under wine.
using unix_name_function = char*(CDECL*)(const WCHAR*);
using dos_name_function = WCHAR*(CDECL*)(const char*);

using any_function = void (*)();

any_function wine_function(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<any_function>(GetProcAddress(kernel, name)) : nullptr;
}

bool under_wine() { return wine_function("wine_get_unix_file_name") != nullptr; }

std::string unix_path(const fs::path& path) {
    auto convert = reinterpret_cast<unix_name_function>(wine_function("wine_get_unix_file_name"));
    if (!convert) throw std::runtime_error("mock service: not running under wine");
    char* name = convert(path.wstring().c_str());
    if (!name) throw std::runtime_error("mock service: no Unix name for " + narrow(path.wstring()));
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

fs::path native_path(const std::string& path) {
    if (path.empty() || path[0] != '/') return fs::path(widen(path));
    auto convert = reinterpret_cast<dos_name_function>(wine_function("wine_get_dos_file_name"));
    if (convert) {
        if (WCHAR* name = convert(path.c_str())) {
            fs::path out(name);
            HeapFree(GetProcessHeap(), 0, name);
            return out;
        }
    }
    // wine maps the Unix root to Z: unless its set-up was changed.
    std::wstring dos = L"Z:" + widen(path);
    std::replace(dos.begin(), dos.end(), L'/', L'\\');
    return fs::path(dos);
}

// One argument of a Windows command line, quoted so that the usual argument
// splitting gives it back unchanged.
std::wstring quote_argument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

using native_socket = SOCKET;
const native_socket no_socket = INVALID_SOCKET;
void close_socket(native_socket s) { closesocket(s); }
long current_process() { return static_cast<long>(GetCurrentProcessId()); }

native_socket open_socket() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started) return no_socket;
#ifndef WSA_FLAG_NO_HANDLE_INHERIT
#define WSA_FLAG_NO_HANDLE_INHERIT 0x80
#endif
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

#else

using native_socket = int;
const native_socket no_socket = -1;
void close_socket(native_socket s) { ::close(s); }
long current_process() { return static_cast<long>(getpid()); }
fs::path native_path(const std::string& path) { return fs::path(path); }
native_socket open_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

#endif

#ifndef _WIN32
// The watch connections of this process. A child forked from it (a death
// test, a helper) must not keep them open: while it lives the mock would
// take this program, killed or not, for alive.
constexpr int max_watches = 16;
std::atomic<int> watch_sockets[max_watches];

void close_watches_in_child() {
    for (std::atomic<int>& slot : watch_sockets) {
        const int s = slot.exchange(-1);
        if (s >= 0) ::close(s);
    }
}

void note_watch(int s) {
    static std::once_flag registered;
    std::call_once(registered, [] {
        for (std::atomic<int>& slot : watch_sockets) slot.store(-1);
        pthread_atfork(nullptr, nullptr, close_watches_in_child);
    });
    for (std::atomic<int>& slot : watch_sockets) {
        int free_slot = -1;
        if (slot.compare_exchange_strong(free_slot, s)) return;
    }
}

void forget_watch(int s) {
    for (std::atomic<int>& slot : watch_sockets) {
        int held = s;
        if (slot.compare_exchange_strong(held, -1)) return;
    }
}
#else
void note_watch(native_socket) {}
void forget_watch(native_socket) {}
#endif

// A connection to the control port that the mock holds open: when this
// program ends, however it ends, the system closes it and the mock stops.
native_socket open_watch(int control_port) {
    native_socket s = open_socket();
    if (s == no_socket) return no_socket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(control_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET /watch HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        send(s, request.data(), static_cast<int>(request.size()), 0) != static_cast<int>(request.size())) {
        close_socket(s);
        return no_socket;
    }
    return s;
}

}  // namespace

// Starts the mock in a folder of its own and stops it again.
class mock_service::process {
public:
    // Uses a mock that someone else started and keeps running.
    explicit process(const fs::path& port_file) : port_file_(port_file), external_(true) {}

    process() {
        const fs::path base = fs::temp_directory_path();
        for (int attempt = 0; attempt < 100 && work_dir_.empty(); ++attempt) {
            const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
            fs::path candidate = base / ("wendlow-mock-" + std::to_string(current_process()) + "-" +
                                         std::to_string(stamp % 1000000007) + "-" + std::to_string(attempt));
            std::error_code error;
            if (fs::create_directory(candidate, error)) work_dir_ = candidate;
        }
        if (work_dir_.empty()) throw std::runtime_error("mock service: cannot make a work folder in the temp folder");
        port_file_ = work_dir_ / "ports.json";
        start();
    }

    ~process() {
        if (owner_ != current_process()) return;  // a forked child: the mock is its parent's
        if (watch_ != no_socket) {
            forget_watch(watch_);
            close_socket(watch_);
        }
#ifndef _WIN32
        if (pid_ > 0) {
            const auto deadline = std::chrono::steady_clock::now() + stop_limit;
            while (waitpid(pid_, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(pid_, SIGKILL);
                    waitpid(pid_, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(poll_step);
            }
        }
#endif
    }

    // The port file's contents, once the mock listens.
    json wait_for_ports() const {
        const auto deadline = std::chrono::steady_clock::now() + start_limit;
        for (;;) {
            json ports = read_port_file(port_file_);
            if (ports.is_object()) {
                if (ports.contains("error"))
                    throw std::runtime_error("mock service did not start: " + ports["error"].dump() + log_tail());
                return ports;
            }
#ifndef _WIN32
            if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                throw std::runtime_error("mock service ended before it listened" + log_tail());
            }
#endif
            if (std::chrono::steady_clock::now() > deadline)
                throw std::runtime_error("mock service: no port file " + port_file_.u8string() + " after " +
                                         std::to_string(start_limit.count()) + " s" + log_tail());
            std::this_thread::sleep_for(poll_step);
        }
    }

    void watch(int control_port) {
        if (external_) return;
        watch_ = open_watch(control_port);
        if (watch_ == no_socket) throw std::runtime_error("mock service: cannot connect to its control port");
        note_watch(watch_);
    }

    std::string log_tail() const {
        if (work_dir_.empty()) return std::string();
        const std::string tail = read_file(work_dir_ / "mock.log", 4000);
        return tail.empty() ? std::string() : "\n--- mock log ---\n" + tail;
    }

private:
    void start() {
        std::string python = environment("WENDLOW_MOCK_PYTHON");
        if (python.empty()) python = default_python;
        std::string script = environment("WENDLOW_MOCK_SERVICE_SCRIPT");
        if (script.empty()) script = WENDLOW_MOCK_SERVICE_SCRIPT;
        // Covers a program that ends between starting the mock and opening
        // the watch connection.
        const std::string watch_limit = std::to_string(start_limit.count() + 10);
#ifdef _WIN32
        if (!under_wine())
            throw std::runtime_error(
                "mock service: this program does not run under wine and cannot start it; start "
                "tests/fixtures/mock_service/mock_service.py yourself and set WENDLOW_MOCK_PORT_FILE");
        const std::vector<std::string> arguments = {
            python, "-I", script, "--work-dir", unix_path(work_dir_), "--port-file", unix_path(port_file_),
            "--watch-limit", watch_limit, "--cleanup"};
        std::wstring command_line;
        for (const auto& argument : arguments) {
            if (!command_line.empty()) command_line += L' ';
            command_line += quote_argument(widen(argument));
        }
        // wine's CreateProcess runs a Unix ELF program as it is (detached:
        // there is no handle, hence the watch connection).
        const std::wstring program = native_path(python).wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(program.c_str(), &command_line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                            nullptr, &startup, &info))
            throw std::runtime_error("mock service: CreateProcess of " + python + " failed with error " +
                                     std::to_string(GetLastError()));
        if (info.hThread) CloseHandle(info.hThread);
        if (info.hProcess) CloseHandle(info.hProcess);
#else
        const std::vector<std::string> arguments = {
            python, "-I", script, "--work-dir", work_dir_.string(), "--port-file", port_file_.string(),
            "--parent-pid", std::to_string(getpid()), "--watch-limit", watch_limit, "--cleanup"};
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const std::string early_errors = (work_dir_ / "python-stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, early_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int error = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = 0;
            throw std::runtime_error("mock service: cannot start " + python + " (error " + std::to_string(error) +
                                     ")");
        }
#endif
    }

    fs::path work_dir_;
    fs::path port_file_;
    bool external_ = false;
    long owner_ = current_process();
    native_socket watch_ = no_socket;
#ifndef _WIN32
    mutable pid_t pid_ = 0;
#endif
};

mock_reply mock_reply::json(const nlohmann::json& body, int status) {
    mock_reply reply;
    reply.status = status;
    reply.body = body.dump();
    return reply;
}

mock_reply mock_reply::text(const std::string& body, int status, const std::string& content_type) {
    mock_reply reply;
    reply.status = status;
    reply.body = body;
    reply.content_type = content_type;
    return reply;
}

mock_reply mock_reply::redirect(int status, const std::string& location) {
    mock_reply reply = text(std::string(), status);
    reply.headers = {{"Location", location}};
    return reply;
}

std::string mock_request::header(const std::string& name) const {
    const std::string wanted = lower(name);
    for (const auto& h : headers)
        if (lower(h.first) == wanted) return h.second;
    return std::string();
}

bool mock_request::has_header(const std::string& name) const {
    const std::string wanted = lower(name);
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return lower(h.first) == wanted; });
}

std::vector<std::string> mock_request::header_names() const {
    std::vector<std::string> names;
    for (const auto& h : headers) names.push_back(h.first);
    return names;
}

std::vector<std::string> mock_request::part_names() const {
    std::vector<std::string> names;
    for (const auto& p : parts) names.push_back(p.name);
    return names;
}

const mock_part* mock_request::part(const std::string& name) const {
    for (const auto& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

std::string mock_request::field(const std::string& name) const {
    const mock_part* p = part(name);
    if (!p) throw std::runtime_error("request " + method + " " + target + " has no part " + name);
    return p->data;
}

nlohmann::json mock_request::json_body() const { return nlohmann::json::parse(body); }

mock_service& mock_service::instance() {
    static std::mutex guard;
    static std::unique_ptr<mock_service> service;
    static std::string failure;
    std::lock_guard<std::mutex> lock(guard);
    if (!failure.empty()) throw std::runtime_error(failure);
    if (!service) {
        try {
            service.reset(new mock_service());
        } catch (const std::exception& error) {
            failure = error.what();
            throw;
        }
    }
    return *service;
}

mock_service::mock_service() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_ALL);
    if (initialised != CURLE_OK) throw std::runtime_error("mock service: libcurl did not initialise");
    clear_proxy_environment();

    const std::string external = environment("WENDLOW_MOCK_PORT_FILE");
    process_ = external.empty() ? std::make_unique<process>() : std::make_unique<process>(native_path(external));
    const json ports = process_->wait_for_ports();
    https_port_ = ports.at("https_port").get<int>();
    http_port_ = ports.at("http_port").get<int>();
    control_port_ = ports.at("control_port").get<int>();
    ca_file_ = native_path(ports.at("ca_file").get<std::string>()).u8string();
    untrusted_ca_file_ = native_path(ports.at("untrusted_ca_file").get<std::string>()).u8string();
    process_->watch(control_port_);
    control("GET", "/ping");
}

mock_service::~mock_service() = default;

std::string mock_service::host() const { return "localhost:" + std::to_string(https_port_); }
std::string mock_service::loopback_host() const { return "127.0.0.1:" + std::to_string(https_port_); }
std::string mock_service::plain_host() const { return "localhost:" + std::to_string(http_port_); }

json mock_service::control(const std::string& method, const std::string& path, const std::string& body) const {
    CURL* handle = curl_easy_init();
    if (!handle) throw std::runtime_error("mock service: no libcurl handle");
    const std::string url = "http://127.0.0.1:" + std::to_string(control_port_) + path;
    std::string reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_reply);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    if (method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    if (result != CURLE_OK)
        throw std::runtime_error("mock service control " + path + ": " + curl_easy_strerror(result) +
                                 process_->log_tail());
    if (status != 200)
        throw std::runtime_error("mock service control " + path + ": status " + std::to_string(status) + " " + reply);
    return json::parse(reply);
}

void mock_service::reset() { control("POST", "/reset", "{}"); }

void mock_service::release() { control("POST", "/release", "{}"); }

void mock_service::allow_tunnel() { control("POST", "/tunnel", "{}"); }

void mock_service::script(const std::string& method, const std::string& path, const mock_reply& reply) {
    json headers = json::array();
    for (const auto& h : reply.headers) headers.push_back({h.first, h.second});
    const json reply_script = {{"method", method},
                       {"path", path},
                       {"status", reply.status},
                       {"body_base64", base64_encode(reply.body)},
                       {"content_type", reply.content_type},
                       {"headers", headers},
                       {"raw_headers", reply.raw_header_lines},
                       {"gzip", reply.gzip},
                       {"delay", reply.delay_seconds},
                       {"hold", reply.hold},
                       {"times", reply.times},
                       {"drop", reply.drop_connection},
                       {"inflate_to", reply.inflate_to},
                       {"echo", reply.echo_request},
                       {"echo_json", reply.echo_json},
                       {"stall_after", reply.stall_after_bytes},
                       {"stall", reply.stall_seconds}};
    control("POST", "/replies", reply_script.dump());
}

json mock_service::fetch_records() const { return control("GET", "/requests"); }

std::vector<mock_request> mock_service::requests() const {
    const json records = fetch_records();
    std::vector<mock_request> out;
    for (const auto& entry : records.at("requests")) out.push_back(request_from(entry));
    return out;
}

std::vector<mock_request> mock_service::requests(const std::string& method, const std::string& path) const {
    const json records = fetch_records();
    std::vector<mock_request> out;
    for (const auto& entry : records.at("requests"))
        if (text_of(entry, "method") == method && text_of(entry, "path") == path) out.push_back(request_from(entry));
    return out;
}

std::vector<std::string> mock_service::tls_failures() const {
    return fetch_records().at("tls_failures").get<std::vector<std::string>>();
}

int mock_service::tls_handshakes() const { return fetch_records().at("tls_handshakes").get<int>(); }

}  // namespace tests
}  // namespace wl
