// The WebView2 back end against a stand-in runtime of this test's own, in
// place of the loader: the runtime's objects are plain tables of functions
// laid out by the documented slot numbers, so the back end's calls, the
// handlers it hands over, the texts both ways and every reference it takes
// and gives back can be checked where no runtime is installed.
#if defined(_WIN32) && defined(WENDLOW_TEST_SEAMS)

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_view.h"
#include "platform/win32/web_view_win32_seams.h"

namespace wl {
namespace platform {
namespace {

// ---------------------------------------------------------------------------
// Calling the back end's handlers: slot 1 AddRef, 2 Release, 3 Invoke.

void** table_of(void* object) { return *static_cast<void***>(object); }
ULONG add_ref(void* object) {
    return reinterpret_cast<ULONG(STDMETHODCALLTYPE*)(void*)>(table_of(object)[1])(object);
}
ULONG release(void* object) {
    return reinterpret_cast<ULONG(STDMETHODCALLTYPE*)(void*)>(table_of(object)[2])(object);
}
HRESULT invoke_with_object(void* handler, HRESULT result, void* object) {
    return reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(void*, HRESULT, void*)>(table_of(handler)[3])(handler, result,
                                                                                                       object);
}
HRESULT invoke_with_text(void* handler, HRESULT result, const wchar_t* text) {
    return reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(void*, HRESULT, LPCWSTR)>(table_of(handler)[3])(handler, result,
                                                                                                         text);
}
HRESULT invoke_event(void* handler, void* sender, void* arguments) {
    return reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(void*, void*, void*)>(table_of(handler)[3])(handler, sender,
                                                                                                     arguments);
}

// ---------------------------------------------------------------------------
// The stand-in runtime.

struct fake_runtime;
fake_runtime* runtime = nullptr;

// One object of the runtime; it holds one reference to itself, so every
// reference the back end takes must come back for the count to end at 1.
struct fake_object {
    void* const* table = nullptr;
    long references = 1;
    // Arguments of events.
    std::wstring first_text;
    std::wstring second_text;
    BOOL flag = FALSE;
    UINT64 id = 0;
    int number = 0;
    std::vector<BOOL> puts;  // put_Cancel / put_Handled as they came
};

fake_object* object_of(void* self) { return static_cast<fake_object*>(self); }

fake_object object_with(void* const* table) {
    fake_object made;
    made.table = table;
    return made;
}

wchar_t* allocated(const std::wstring& text) {
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
}

enum event_kind { navigation_starting_event, navigation_completed_event, process_failed_event, web_message_event,
                  new_window_event, rasterization_scale_event };

struct fake_runtime {
    struct registration {
        event_kind kind;
        std::int64_t token;
        void* handler;
    };

    HRESULT environment_at_once = S_OK;
    HRESULT environment_later = S_OK;
    HRESULT controller_later = S_OK;
    std::wstring user_data_folder;
    HWND parent = nullptr;
    std::vector<std::function<void()>> queued;
    std::vector<registration> registrations;
    std::int64_t next_token = 1;
    std::vector<ULONG> last_releases;  // what Release gave when the runtime let go of a handler
    int unexpected_calls = 0;

    fake_object environment;
    fake_object controller;
    fake_object view;
    fake_object settings;

    BOOL visible = TRUE;
    RECT bounds{};
    int focus_reason = -1;
    int parent_moves = 0;
    bool closed = false;
    BYTE colour[4] = {0, 0, 0, 0};  // A, R, G, B
    double scale = 1.0;
    BOOL detects_scale = TRUE;
    BOOL scripts = FALSE;
    BOOL dialogs = FALSE;
    BOOL web_messages = FALSE;
    std::vector<std::wstring> navigations;
    std::vector<std::wstring> documents;
    std::vector<std::wstring> removed_scripts;
    std::vector<std::wstring> posted;
    std::vector<std::wstring> scripts_run;
    std::vector<std::wstring> document_scripts;

    // The runtime answers from its loop.
    void deliver() {
        for (int round = 0; round < 10 && !queued.empty(); ++round) {
            std::vector<std::function<void()>> now;
            now.swap(queued);
            for (auto& work : now) work();
        }
    }
    // Keeps a handler until the runtime has answered through it.
    void answer_later(void* handler, std::function<void(void*)> answer) {
        add_ref(handler);
        queued.push_back([this, handler, answer] {
            answer(handler);
            last_releases.push_back(release(handler));
        });
    }
    HRESULT add(event_kind kind, void* handler, std::int64_t* token) {
        add_ref(handler);
        *token = next_token++;
        registrations.push_back({kind, *token, handler});
        return S_OK;
    }
    HRESULT remove(event_kind kind, std::int64_t token) {
        for (auto held = registrations.begin(); held != registrations.end(); ++held) {
            if (held->kind == kind && held->token == token) {
                last_releases.push_back(release(held->handler));
                registrations.erase(held);
                return S_OK;
            }
        }
        ++unexpected_calls;
        return E_INVALIDARG;
    }
    std::size_t registered(event_kind kind) const {
        std::size_t count = 0;
        for (const registration& held : registrations) count += held.kind == kind;
        return count;
    }
    void raise(event_kind kind, fake_object& arguments) {
        const std::vector<registration> now = registrations;
        for (const registration& held : now) {
            if (held.kind == kind) invoke_event(held.handler, kind == rasterization_scale_event ? &controller : &view,
                                                &arguments);
        }
    }
};

// IUnknown of every object; the controllers answer for their later
// versions, which are the same object.
const GUID iid_controller2 = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
const GUID iid_controller3 = {0xf9614724, 0x5d2b, 0x41dc, {0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b}};

HRESULT STDMETHODCALLTYPE query_interface(void* self, const GUID& iid, void** found) {
    if (self == &runtime->controller && (IsEqualGUID(iid, iid_controller2) || IsEqualGUID(iid, iid_controller3))) {
        ++object_of(self)->references;
        *found = self;
        return S_OK;
    }
    *found = nullptr;
    return E_NOINTERFACE;
}
ULONG STDMETHODCALLTYPE object_add_ref(void* self) { return static_cast<ULONG>(++object_of(self)->references); }
ULONG STDMETHODCALLTYPE object_release(void* self) { return static_cast<ULONG>(--object_of(self)->references); }
HRESULT STDMETHODCALLTYPE not_implemented(void*) {
    ++runtime->unexpected_calls;
    return E_NOTIMPL;
}

template <std::size_t count>
struct method_table {
    void* slots[count];
    method_table() {
        for (void*& slot : slots) slot = reinterpret_cast<void*>(&not_implemented);
        set(0, &query_interface);
        set(1, &object_add_ref);
        set(2, &object_release);
    }
    template <class Function>
    method_table& set(std::size_t index, Function function) {
        slots[index] = reinterpret_cast<void*>(function);
        return *this;
    }
};

fake_runtime& self_runtime() { return *runtime; }

// ICoreWebView2Environment
HRESULT STDMETHODCALLTYPE create_controller(void*, HWND parent, void* handler) {
    fake_runtime& fake = self_runtime();
    fake.parent = parent;
    fake.answer_later(handler, [&fake](void* answer) {
        invoke_with_object(answer, fake.controller_later, SUCCEEDED(fake.controller_later) ? &fake.controller : nullptr);
    });
    return S_OK;
}

// ICoreWebView2Controller, 2 and 3
HRESULT STDMETHODCALLTYPE put_visible(void*, BOOL visible) {
    self_runtime().visible = visible;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE put_bounds(void*, RECT bounds) {
    self_runtime().bounds = bounds;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE move_focus(void*, int reason) {
    self_runtime().focus_reason = reason;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE parent_moved(void*) {
    ++self_runtime().parent_moves;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE close(void*) {
    self_runtime().closed = true;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE get_core_view(void*, void** view) {
    ++self_runtime().view.references;
    *view = &self_runtime().view;
    return S_OK;
}
struct colour_bytes {
    BYTE A, R, G, B;
};
HRESULT STDMETHODCALLTYPE put_background(void*, colour_bytes colour) {
    fake_runtime& fake = self_runtime();
    fake.colour[0] = colour.A;
    fake.colour[1] = colour.R;
    fake.colour[2] = colour.G;
    fake.colour[3] = colour.B;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE get_scale(void*, double* scale) {
    *scale = self_runtime().scale;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE put_scale(void*, double scale) {
    self_runtime().scale = scale;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE put_detects_scale(void*, BOOL detects) {
    self_runtime().detects_scale = detects;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE add_scale_changed(void*, void* handler, std::int64_t* token) {
    return self_runtime().add(rasterization_scale_event, handler, token);
}
HRESULT STDMETHODCALLTYPE remove_scale_changed(void*, std::int64_t token) {
    return self_runtime().remove(rasterization_scale_event, token);
}

// ICoreWebView2
HRESULT STDMETHODCALLTYPE get_settings(void*, void** settings) {
    ++self_runtime().settings.references;
    *settings = &self_runtime().settings;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE navigate(void*, LPCWSTR address) {
    self_runtime().navigations.push_back(address);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE navigate_to_string(void*, LPCWSTR html) {
    self_runtime().documents.push_back(html);
    return S_OK;
}
template <event_kind kind>
HRESULT STDMETHODCALLTYPE add_event(void*, void* handler, std::int64_t* token) {
    return self_runtime().add(kind, handler, token);
}
template <event_kind kind>
HRESULT STDMETHODCALLTYPE remove_event(void*, std::int64_t token) {
    return self_runtime().remove(kind, token);
}
HRESULT STDMETHODCALLTYPE add_document_script(void*, LPCWSTR script, void* handler) {
    fake_runtime& fake = self_runtime();
    fake.document_scripts.push_back(script);
    const std::wstring id = L"{id-" + std::to_wstring(fake.document_scripts.size()) + L"}";
    fake.answer_later(handler, [id](void* answer) { invoke_with_text(answer, S_OK, id.c_str()); });
    return S_OK;
}
HRESULT STDMETHODCALLTYPE remove_document_script(void*, LPCWSTR id) {
    self_runtime().removed_scripts.push_back(id);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE execute_script(void*, LPCWSTR script, void* handler) {
    fake_runtime& fake = self_runtime();
    const std::wstring text = script;
    fake.scripts_run.push_back(text);
    fake.answer_later(handler, [text](void* answer) {
        if (text == L"WLX.client.ping()") invoke_with_text(answer, S_OK, L"\"pong\"");
        else if (text == L"void 0") invoke_with_text(answer, S_OK, nullptr);
        else invoke_with_text(answer, E_FAIL, L"null");
    });
    return S_OK;
}
HRESULT STDMETHODCALLTYPE post_json(void*, LPCWSTR json) {
    self_runtime().posted.push_back(json);
    return S_OK;
}

// ICoreWebView2Settings
HRESULT STDMETHODCALLTYPE put_scripts(void*, BOOL on) {
    self_runtime().scripts = on;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE put_web_messages(void*, BOOL on) {
    self_runtime().web_messages = on;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE put_dialogs(void*, BOOL on) {
    self_runtime().dialogs = on;
    return S_OK;
}

// Event arguments.
HRESULT STDMETHODCALLTYPE first_text(void* self, LPWSTR* text) {
    *text = allocated(object_of(self)->first_text);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE second_text(void* self, LPWSTR* text) {
    *text = allocated(object_of(self)->second_text);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE get_flag(void* self, BOOL* on) {
    *on = object_of(self)->flag;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE no_flag(void*, BOOL* on) {
    *on = FALSE;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE put_flag(void* self, BOOL on) {
    object_of(self)->puts.push_back(on);
    return S_OK;
}
HRESULT STDMETHODCALLTYPE get_id(void* self, UINT64* id) {
    *id = object_of(self)->id;
    return S_OK;
}
HRESULT STDMETHODCALLTYPE get_number(void* self, int* number) {
    *number = object_of(self)->number;
    return S_OK;
}

// The tables, by the documented slot numbers.
const method_table<8>& environment_table() {
    static const method_table<8> table = method_table<8>().set(3, &create_controller);
    return table;
}
const method_table<36>& controller_table() {
    static const method_table<36> table = method_table<36>()
                                              .set(4, &put_visible)
                                              .set(6, &put_bounds)
                                              .set(12, &move_focus)
                                              .set(23, &parent_moved)
                                              .set(24, &close)
                                              .set(25, &get_core_view)
                                              .set(27, &put_background)
                                              .set(28, &get_scale)
                                              .set(29, &put_scale)
                                              .set(31, &put_detects_scale)
                                              .set(32, &add_scale_changed)
                                              .set(33, &remove_scale_changed);
    return table;
}
const method_table<61>& view_table() {
    static const method_table<61> table = method_table<61>()
                                              .set(3, &get_settings)
                                              .set(5, &navigate)
                                              .set(6, &navigate_to_string)
                                              .set(7, &add_event<navigation_starting_event>)
                                              .set(8, &remove_event<navigation_starting_event>)
                                              .set(15, &add_event<navigation_completed_event>)
                                              .set(16, &remove_event<navigation_completed_event>)
                                              .set(25, &add_event<process_failed_event>)
                                              .set(26, &remove_event<process_failed_event>)
                                              .set(27, &add_document_script)
                                              .set(28, &remove_document_script)
                                              .set(29, &execute_script)
                                              .set(32, &post_json)
                                              .set(34, &add_event<web_message_event>)
                                              .set(35, &remove_event<web_message_event>)
                                              .set(44, &add_event<new_window_event>)
                                              .set(45, &remove_event<new_window_event>);
    return table;
}
const method_table<21>& settings_table() {
    static const method_table<21> table =
        method_table<21>().set(4, &put_scripts).set(6, &put_web_messages).set(8, &put_dialogs);
    return table;
}
const method_table<6>& web_message_arguments_table() {
    static const method_table<6> table = method_table<6>().set(3, &first_text).set(4, &second_text);
    return table;
}
const method_table<10>& navigation_starting_arguments_table() {
    static const method_table<10> table =
        method_table<10>().set(3, &first_text).set(4, &get_flag).set(5, &no_flag).set(8, &put_flag).set(9, &get_id);
    return table;
}
const method_table<6>& navigation_completed_arguments_table() {
    static const method_table<6> table = method_table<6>().set(3, &get_flag).set(4, &get_number).set(5, &get_id);
    return table;
}
const method_table<11>& new_window_arguments_table() {
    static const method_table<11> table =
        method_table<11>().set(3, &first_text).set(6, &put_flag).set(8, &get_flag);
    return table;
}
const method_table<4>& process_failed_arguments_table() {
    static const method_table<4> table = method_table<4>().set(3, &get_number);
    return table;
}

// The loader's two exports.
HRESULT STDAPICALLTYPE fake_available_version(LPCWSTR, LPWSTR* version) {
    *version = allocated(L"120.0.2210.91");
    return S_OK;
}
HRESULT STDAPICALLTYPE fake_create_environment(LPCWSTR browser_folder, LPCWSTR user_data_folder, void* options,
                                               void* handler) {
    fake_runtime& fake = self_runtime();
    if (browser_folder || options) ++fake.unexpected_calls;
    fake.user_data_folder = user_data_folder ? user_data_folder : L"";
    if (FAILED(fake.environment_at_once)) return fake.environment_at_once;
    fake.answer_later(handler, [&fake](void* answer) {
        invoke_with_object(answer, fake.environment_later,
                           SUCCEEDED(fake.environment_later) ? &fake.environment : nullptr);
    });
    return S_OK;
}

class recording_listener : public web_view_listener {
public:
    void on_web_message(const web_message& message) override { messages.push_back(message.source + " " + message.json); }
    void on_navigation_starting(navigation_starting& navigation) override {
        started.push_back(navigation.address + (navigation.user_initiated ? " by the user" : "") + " #" +
                          std::to_string(navigation.navigation_id));
        navigation.cancel = navigation.address.rfind("https:", 0) == 0;
    }
    void on_navigation_completed(const navigation_completed& navigation) override {
        completed.push_back(std::string(navigation.success ? "ok" : "failed") + " " +
                            std::to_string(navigation.web_error_status) + " #" +
                            std::to_string(navigation.navigation_id));
    }
    void on_new_window_requested(new_window_request& request) override {
        windows.push_back(request.address);
        request.deny = !allow_windows;
    }
    void on_process_failed(web_view_process_failure failure) override { failures.push_back(failure); }
    void on_rasterization_scale_changed(double scale) override { scales.push_back(scale); }

    std::vector<std::string> messages, started, completed, windows;
    std::vector<web_view_process_failure> failures;
    std::vector<double> scales;
    bool allow_windows = false;
};

class WebViewWin32RuntimeTest : public testing::Test {
protected:
    void SetUp() override {
        fake_.environment.table = environment_table().slots;
        fake_.controller.table = controller_table().slots;
        fake_.view.table = view_table().slots;
        fake_.settings.table = settings_table().slots;
        runtime = &fake_;
        replace_webview2_loader_for_tests(reinterpret_cast<void*>(&fake_available_version),
                                          reinterpret_cast<void*>(&fake_create_environment));
    }
    void TearDown() override {
        replace_webview2_loader_for_tests(nullptr, nullptr);
        EXPECT_EQ(fake_.unexpected_calls, 0) << "a call reached a slot the runtime does not expect it in";
        runtime = nullptr;
    }

    // Every handler the runtime let go of was the last reference to it.
    void expect_handlers_freed() {
        for (ULONG left : fake_.last_releases) EXPECT_EQ(left, 0u);
    }
    void expect_no_references_kept() {
        EXPECT_EQ(fake_.environment.references, 1);
        EXPECT_EQ(fake_.controller.references, 1);
        EXPECT_EQ(fake_.view.references, 1);
        EXPECT_EQ(fake_.settings.references, 1);
    }

    fake_runtime fake_;
};

TEST_F(WebViewWin32RuntimeTest, DrivesTheRuntimeThroughItsSlotsAndGivesBackEveryReference) {
    web_view_service& service = current_web_view();
    const web_view_runtime installed = service.installed_runtime();
    EXPECT_TRUE(installed.available());
    EXPECT_EQ(installed.version, "120.0.2210.91");

    std::unique_ptr<web_view_environment> environment;
    ASSERT_TRUE(service
                    .create_environment("C:/Users/me/AppData/Local/W\xC3\xA9ndlow",
                                        [&](web_view_status status, std::unique_ptr<web_view_environment> created) {
                                            EXPECT_TRUE(status.succeeded());
                                            environment = std::move(created);
                                        })
                    .succeeded());
    EXPECT_EQ(fake_.user_data_folder, L"C:/Users/me/AppData/Local/W\u00e9ndlow");
    EXPECT_FALSE(environment);
    fake_.deliver();
    ASSERT_TRUE(environment);

    recording_listener listener;
    std::unique_ptr<web_view> view;
    ASSERT_TRUE(environment
                    ->create_view(native_window{0x1234}, listener,
                                  [&](web_view_status status, std::unique_ptr<web_view> created) {
                                      EXPECT_TRUE(status.succeeded());
                                      view = std::move(created);
                                  })
                    .succeeded());
    EXPECT_EQ(fake_.parent, reinterpret_cast<HWND>(0x1234));
    fake_.deliver();
    ASSERT_TRUE(view);
    for (event_kind kind : {navigation_starting_event, navigation_completed_event, process_failed_event,
                            web_message_event, new_window_event, rasterization_scale_event}) {
        EXPECT_EQ(fake_.registered(kind), 1u) << "event " << kind;
    }

    // The program's side.
    EXPECT_TRUE(view->apply_settings({true, true, true}).succeeded());
    EXPECT_TRUE(fake_.scripts && fake_.dialogs && fake_.web_messages);
    EXPECT_TRUE(view->set_bounds({0, 0, 377, 435}).succeeded());
    EXPECT_EQ(fake_.bounds.right, 377);
    EXPECT_EQ(fake_.bounds.bottom, 435);
    view->set_visible(false);
    EXPECT_EQ(fake_.visible, FALSE);
    view->set_default_background({10, 20, 30, 255});
    EXPECT_EQ(fake_.colour[0], 255);
    EXPECT_EQ(fake_.colour[1], 10);
    EXPECT_EQ(fake_.colour[2], 20);
    EXPECT_EQ(fake_.colour[3], 30);
    view->set_detects_monitor_scale_changes(false);
    view->set_rasterization_scale(1.5);
    EXPECT_EQ(fake_.detects_scale, FALSE);
    EXPECT_EQ(fake_.scale, 1.5);
    view->move_focus();
    EXPECT_EQ(fake_.focus_reason, 0) << "programmatic";
    view->notify_parent_window_moved();
    EXPECT_EQ(fake_.parent_moves, 1);
    view->navigate("file:///C:/Users/me/AppData/Local/Wendlow/assistant/wlx.html");
    view->navigate_to_string("<h2>Unable to download Assistant content</h2>");
    view->post_web_message_as_json(R"({"caf\u00e9":"\u2615"})");
    EXPECT_EQ(fake_.navigations.back(), L"file:///C:/Users/me/AppData/Local/Wendlow/assistant/wlx.html");
    EXPECT_EQ(fake_.documents.back(), L"<h2>Unable to download Assistant content</h2>");
    EXPECT_EQ(fake_.posted.back(), LR"({"caf\u00e9":"\u2615"})");

    std::vector<std::string> results;
    const auto keep = [&](web_view_status status, const std::string& json) {
        results.push_back((status.succeeded() ? "ok " : "failed ") + json);
    };
    view->execute_script("WLX.client.ping()", keep);
    view->execute_script("void 0", keep);
    view->execute_script("broken(", keep);
    view->execute_script("location.reload();", nullptr);
    std::string id;
    view->add_script_at_document_creation("window.bootstrap = 1;",
                                          [&](web_view_status status, const std::string& given) {
                                              EXPECT_TRUE(status.succeeded());
                                              id = given;
                                          });
    EXPECT_TRUE(results.empty()) << "the runtime answers from its loop";
    fake_.deliver();
    EXPECT_EQ(results, (std::vector<std::string>{"ok \"pong\"", "ok null", "failed null"}));
    EXPECT_EQ(id, "{id-1}");
    view->remove_script_at_document_creation(id);
    EXPECT_EQ(fake_.removed_scripts, std::vector<std::wstring>{L"{id-1}"});

    // The page's side.
    fake_object message = object_with(web_message_arguments_table().slots);
    message.first_text = L"file:///C:/cache/wlx.html";
    message.second_text = L"{\"event\":\"caf\u00e9\"}";
    fake_.raise(web_message_event, message);
    EXPECT_EQ(listener.messages, std::vector<std::string>{"file:///C:/cache/wlx.html {\"event\":\"caf\xC3\xA9\"}"});

    fake_object starting = object_with(navigation_starting_arguments_table().slots);
    starting.first_text = L"https://elsewhere.example/";
    starting.flag = TRUE;
    starting.id = 7;
    fake_.raise(navigation_starting_event, starting);
    EXPECT_EQ(listener.started, std::vector<std::string>{"https://elsewhere.example/ by the user #7"});
    EXPECT_EQ(starting.puts, std::vector<BOOL>{TRUE}) << "cancelled";
    fake_object staying = object_with(navigation_starting_arguments_table().slots);
    staying.first_text = L"file:///C:/cache/wlx.html";
    fake_.raise(navigation_starting_event, staying);
    EXPECT_TRUE(staying.puts.empty()) << "left alone";

    fake_object done = object_with(navigation_completed_arguments_table().slots);
    done.flag = FALSE;
    done.number = 14;
    done.id = 7;
    fake_.raise(navigation_completed_event, done);
    EXPECT_EQ(listener.completed, std::vector<std::string>{"failed 14 #7"});

    fake_object popup = object_with(new_window_arguments_table().slots);
    popup.first_text = L"https://example.com/popup";
    fake_.raise(new_window_event, popup);
    EXPECT_EQ(popup.puts, std::vector<BOOL>{TRUE}) << "denied";
    listener.allow_windows = true;
    fake_object allowed = object_with(new_window_arguments_table().slots);
    allowed.first_text = L"https://example.com/allowed";
    fake_.raise(new_window_event, allowed);
    ASSERT_FALSE(allowed.puts.empty());
    EXPECT_EQ(allowed.puts.back(), FALSE) << "left to the runtime";

    fake_object failed = object_with(process_failed_arguments_table().slots);
    failed.number = 2;
    fake_.raise(process_failed_event, failed);
    failed.number = 6;
    fake_.raise(process_failed_event, failed);
    EXPECT_EQ(listener.failures, (std::vector<web_view_process_failure>{
                                     web_view_process_failure::renderer_unresponsive,
                                     web_view_process_failure::other_process_exited}));

    fake_.scale = 2.0;
    fake_object nothing = object_with(process_failed_arguments_table().slots);
    fake_.raise(rasterization_scale_event, nothing);
    EXPECT_EQ(listener.scales, std::vector<double>{2.0});

    // Closing: every handler goes back, no reference stays, and what the
    // runtime still answers reaches nobody.
    view->execute_script("WLX.client.ping()", keep);
    view.reset();
    EXPECT_TRUE(fake_.closed);
    EXPECT_TRUE(fake_.registrations.empty());
    fake_.deliver();
    EXPECT_EQ(results.size(), 3u);
    fake_.raise(web_message_event, message);
    EXPECT_EQ(listener.messages.size(), 1u);
    environment.reset();
    expect_handlers_freed();
    expect_no_references_kept();
}

TEST_F(WebViewWin32RuntimeTest, FailuresComeBackAtOnceOrThroughTheCompletionButNeverBoth) {
    web_view_service& service = current_web_view();
    int completions = 0;
    web_view_status reported;
    const auto count = [&](web_view_status status, std::unique_ptr<web_view_environment> created) {
        ++completions;
        reported = status;
        EXPECT_FALSE(created);
    };

    fake_.environment_at_once = E_ACCESSDENIED;
    const web_view_status refused = service.create_environment("C:/data", count);
    EXPECT_FALSE(refused.succeeded());
    EXPECT_FALSE(refused.runtime_missing());
    EXPECT_EQ(refused.code, static_cast<std::int32_t>(E_ACCESSDENIED));

    fake_.environment_at_once = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(service.create_environment("C:/data", count).runtime_missing());
    fake_.deliver();
    EXPECT_EQ(completions, 0);

    fake_.environment_at_once = S_OK;
    fake_.environment_later = E_FAIL;
    EXPECT_TRUE(service.create_environment("C:/data", count).succeeded());
    fake_.deliver();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(reported.code, static_cast<std::int32_t>(E_FAIL));

    fake_.environment_later = S_OK;
    fake_.controller_later = E_UNEXPECTED;
    std::unique_ptr<web_view_environment> environment;
    service.create_environment("C:/data", [&](web_view_status, std::unique_ptr<web_view_environment> created) {
        environment = std::move(created);
    });
    fake_.deliver();
    ASSERT_TRUE(environment);
    recording_listener listener;
    bool view_completed = false;
    environment->create_view(native_window{1}, listener, [&](web_view_status status, std::unique_ptr<web_view> created) {
        view_completed = true;
        EXPECT_EQ(status.code, static_cast<std::int32_t>(E_UNEXPECTED));
        EXPECT_FALSE(created);
    });
    environment.reset();  // the runtime still answers the view's creation
    fake_.deliver();
    EXPECT_TRUE(view_completed);
    expect_handlers_freed();
    expect_no_references_kept();
}

}  // namespace
}  // namespace platform
}  // namespace wl

#endif
