// The web view over WebView2. The runtime's SDK is not part of this build:
// the few interfaces used here are declared below from their published
// definitions, as tables of function pointers in the documented order (a
// table of slot checks after each one holds every method to its place), and
// the runtime's loader is loaded at run time from the program's own folder
// by its full path, never found by a search.
#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/unicode.h"
#include "platform/web_view.h"
#include "platform/win32/web_view_win32_seams.h"

namespace wl {
namespace platform {
namespace {

// ---------------------------------------------------------------------------
// The runtime's interfaces.

using unused_slot = void*;  // a method never called here, kept for its place

struct unknown_methods {
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(void* self, const GUID& iid, void** object);
    ULONG(STDMETHODCALLTYPE* AddRef)(void* self);
    ULONG(STDMETHODCALLTYPE* Release)(void* self);
};

// An object of the runtime: its first word points at its method table.
template <class Methods>
struct com_object {
    const Methods* methods;
};

struct registration_token {
    std::int64_t value;
};

struct colour_value {  // COREWEBVIEW2_COLOR
    BYTE A;
    BYTE R;
    BYTE G;
    BYTE B;
};

struct environment_methods {  // ICoreWebView2Environment
    unknown_methods unknown;
    HRESULT(STDMETHODCALLTYPE* CreateCoreWebView2Controller)(void* self, HWND parent, void* handler);
    unused_slot CreateWebResourceResponse;
    HRESULT(STDMETHODCALLTYPE* get_BrowserVersionString)(void* self, LPWSTR* version);
    unused_slot add_NewBrowserVersionAvailable;
    unused_slot remove_NewBrowserVersionAvailable;
};

struct controller_methods {  // ICoreWebView2Controller
    unknown_methods unknown;
    unused_slot get_IsVisible;
    HRESULT(STDMETHODCALLTYPE* put_IsVisible)(void* self, BOOL visible);
    unused_slot get_Bounds;
    HRESULT(STDMETHODCALLTYPE* put_Bounds)(void* self, RECT bounds);
    unused_slot get_ZoomFactor;
    unused_slot put_ZoomFactor;
    unused_slot add_ZoomFactorChanged;
    unused_slot remove_ZoomFactorChanged;
    unused_slot SetBoundsAndZoomFactor;
    HRESULT(STDMETHODCALLTYPE* MoveFocus)(void* self, int reason);
    unused_slot add_MoveFocusRequested;
    unused_slot remove_MoveFocusRequested;
    unused_slot add_GotFocus;
    unused_slot remove_GotFocus;
    unused_slot add_LostFocus;
    unused_slot remove_LostFocus;
    unused_slot add_AcceleratorKeyPressed;
    unused_slot remove_AcceleratorKeyPressed;
    unused_slot get_ParentWindow;
    unused_slot put_ParentWindow;
    HRESULT(STDMETHODCALLTYPE* NotifyParentWindowPositionChanged)(void* self);
    HRESULT(STDMETHODCALLTYPE* Close)(void* self);
    HRESULT(STDMETHODCALLTYPE* get_CoreWebView2)(void* self, void** view);
};

struct controller2_methods {  // ICoreWebView2Controller2
    controller_methods controller;
    unused_slot get_DefaultBackgroundColor;
    HRESULT(STDMETHODCALLTYPE* put_DefaultBackgroundColor)(void* self, colour_value colour);
};

struct controller3_methods {  // ICoreWebView2Controller3
    controller2_methods controller2;
    HRESULT(STDMETHODCALLTYPE* get_RasterizationScale)(void* self, double* scale);
    HRESULT(STDMETHODCALLTYPE* put_RasterizationScale)(void* self, double scale);
    unused_slot get_ShouldDetectMonitorScaleChanges;
    HRESULT(STDMETHODCALLTYPE* put_ShouldDetectMonitorScaleChanges)(void* self, BOOL detects);
    HRESULT(STDMETHODCALLTYPE* add_RasterizationScaleChanged)(void* self, void* handler, registration_token* token);
    HRESULT(STDMETHODCALLTYPE* remove_RasterizationScaleChanged)(void* self, registration_token token);
    unused_slot get_BoundsMode;
    unused_slot put_BoundsMode;
};

using add_handler = HRESULT(STDMETHODCALLTYPE*)(void* self, void* handler, registration_token* token);
using remove_handler = HRESULT(STDMETHODCALLTYPE*)(void* self, registration_token token);

struct core_view_methods {  // ICoreWebView2
    unknown_methods unknown;
    HRESULT(STDMETHODCALLTYPE* get_Settings)(void* self, void** settings);
    unused_slot get_Source;
    HRESULT(STDMETHODCALLTYPE* Navigate)(void* self, LPCWSTR address);
    HRESULT(STDMETHODCALLTYPE* NavigateToString)(void* self, LPCWSTR html);
    add_handler add_NavigationStarting;
    remove_handler remove_NavigationStarting;
    unused_slot add_ContentLoading;
    unused_slot remove_ContentLoading;
    unused_slot add_SourceChanged;
    unused_slot remove_SourceChanged;
    unused_slot add_HistoryChanged;
    unused_slot remove_HistoryChanged;
    add_handler add_NavigationCompleted;
    remove_handler remove_NavigationCompleted;
    unused_slot add_FrameNavigationStarting;
    unused_slot remove_FrameNavigationStarting;
    unused_slot add_FrameNavigationCompleted;
    unused_slot remove_FrameNavigationCompleted;
    unused_slot add_ScriptDialogOpening;
    unused_slot remove_ScriptDialogOpening;
    unused_slot add_PermissionRequested;
    unused_slot remove_PermissionRequested;
    add_handler add_ProcessFailed;
    remove_handler remove_ProcessFailed;
    HRESULT(STDMETHODCALLTYPE* AddScriptToExecuteOnDocumentCreated)(void* self, LPCWSTR script, void* handler);
    HRESULT(STDMETHODCALLTYPE* RemoveScriptToExecuteOnDocumentCreated)(void* self, LPCWSTR id);
    HRESULT(STDMETHODCALLTYPE* ExecuteScript)(void* self, LPCWSTR script, void* handler);
    unused_slot CapturePreview;
    unused_slot Reload;
    HRESULT(STDMETHODCALLTYPE* PostWebMessageAsJson)(void* self, LPCWSTR json);
    unused_slot PostWebMessageAsString;
    add_handler add_WebMessageReceived;
    remove_handler remove_WebMessageReceived;
    unused_slot CallDevToolsProtocolMethod;
    unused_slot get_BrowserProcessId;
    unused_slot get_CanGoBack;
    unused_slot get_CanGoForward;
    unused_slot GoBack;
    unused_slot GoForward;
    unused_slot GetDevToolsProtocolEventReceiver;
    unused_slot Stop;
    add_handler add_NewWindowRequested;
    remove_handler remove_NewWindowRequested;
    unused_slot add_DocumentTitleChanged;
    unused_slot remove_DocumentTitleChanged;
    unused_slot get_DocumentTitle;
    unused_slot AddHostObjectToScript;
    unused_slot RemoveHostObjectFromScript;
    unused_slot OpenDevToolsWindow;
    unused_slot add_ContainsFullScreenElementChanged;
    unused_slot remove_ContainsFullScreenElementChanged;
    unused_slot get_ContainsFullScreenElement;
    unused_slot add_WebResourceRequested;
    unused_slot remove_WebResourceRequested;
    unused_slot AddWebResourceRequestedFilter;
    unused_slot RemoveWebResourceRequestedFilter;
    unused_slot add_WindowCloseRequested;
    unused_slot remove_WindowCloseRequested;
};

using put_flag = HRESULT(STDMETHODCALLTYPE*)(void* self, BOOL on);

struct settings_methods {  // ICoreWebView2Settings
    unknown_methods unknown;
    unused_slot get_IsScriptEnabled;
    put_flag put_IsScriptEnabled;
    unused_slot get_IsWebMessageEnabled;
    put_flag put_IsWebMessageEnabled;
    unused_slot get_AreDefaultScriptDialogsEnabled;
    put_flag put_AreDefaultScriptDialogsEnabled;
    unused_slot get_IsStatusBarEnabled;
    unused_slot put_IsStatusBarEnabled;
    unused_slot get_AreDevToolsEnabled;
    unused_slot put_AreDevToolsEnabled;
    unused_slot get_AreDefaultContextMenusEnabled;
    unused_slot put_AreDefaultContextMenusEnabled;
    unused_slot get_AreHostObjectsAllowed;
    unused_slot put_AreHostObjectsAllowed;
    unused_slot get_IsZoomControlEnabled;
    unused_slot put_IsZoomControlEnabled;
    unused_slot get_IsBuiltInErrorPageEnabled;
    unused_slot put_IsBuiltInErrorPageEnabled;
};

using get_text = HRESULT(STDMETHODCALLTYPE*)(void* self, LPWSTR* text);
using get_flag = HRESULT(STDMETHODCALLTYPE*)(void* self, BOOL* on);

struct web_message_arguments_methods {  // ICoreWebView2WebMessageReceivedEventArgs
    unknown_methods unknown;
    get_text get_Source;
    get_text get_WebMessageAsJson;
    unused_slot TryGetWebMessageAsString;
};

struct navigation_starting_arguments_methods {  // ICoreWebView2NavigationStartingEventArgs
    unknown_methods unknown;
    get_text get_Uri;
    get_flag get_IsUserInitiated;
    get_flag get_IsRedirected;
    unused_slot get_RequestHeaders;
    unused_slot get_Cancel;
    put_flag put_Cancel;
    HRESULT(STDMETHODCALLTYPE* get_NavigationId)(void* self, UINT64* id);
};

struct navigation_completed_arguments_methods {  // ICoreWebView2NavigationCompletedEventArgs
    unknown_methods unknown;
    get_flag get_IsSuccess;
    HRESULT(STDMETHODCALLTYPE* get_WebErrorStatus)(void* self, int* status);
    HRESULT(STDMETHODCALLTYPE* get_NavigationId)(void* self, UINT64* id);
};

struct new_window_arguments_methods {  // ICoreWebView2NewWindowRequestedEventArgs
    unknown_methods unknown;
    get_text get_Uri;
    unused_slot put_NewWindow;
    unused_slot get_NewWindow;
    put_flag put_Handled;
    unused_slot get_Handled;
    get_flag get_IsUserInitiated;
    unused_slot GetDeferral;
    unused_slot get_WindowFeatures;
};

struct process_failed_arguments_methods {  // ICoreWebView2ProcessFailedEventArgs
    unknown_methods unknown;
    HRESULT(STDMETHODCALLTYPE* get_ProcessFailedKind)(void* self, int* kind);
};

// Every handler the runtime calls back: IUnknown and one Invoke.
template <class... Arguments>
struct handler_methods {
    unknown_methods unknown;
    HRESULT(STDMETHODCALLTYPE* Invoke)(void* self, Arguments... arguments);
};
using result_and_object_handler = handler_methods<HRESULT, void*>;  // environment, controller created
using result_and_text_handler = handler_methods<HRESULT, LPCWSTR>;  // script added, script executed
using event_handler = handler_methods<void*, void*>;                // sender and arguments of an event

// The documented place of every method: slot n is the n-th pointer of the
// table, IUnknown's three first.
#define WL_SLOT(methods, method, index)                                   \
    static_assert(offsetof(methods, method) == (index) * sizeof(void*), \
                  #methods "::" #method " is not in slot " #index)
#define WL_SLOTS(methods, count) \
    static_assert(sizeof(methods) == (count) * sizeof(void*), #methods " does not have " #count " slots")

WL_SLOT(unknown_methods, QueryInterface, 0);
WL_SLOT(unknown_methods, AddRef, 1);
WL_SLOT(unknown_methods, Release, 2);
WL_SLOTS(unknown_methods, 3);

WL_SLOT(environment_methods, unknown, 0);
WL_SLOT(environment_methods, CreateCoreWebView2Controller, 3);
WL_SLOT(environment_methods, CreateWebResourceResponse, 4);
WL_SLOT(environment_methods, get_BrowserVersionString, 5);
WL_SLOT(environment_methods, add_NewBrowserVersionAvailable, 6);
WL_SLOT(environment_methods, remove_NewBrowserVersionAvailable, 7);
WL_SLOTS(environment_methods, 8);

WL_SLOT(controller_methods, unknown, 0);
WL_SLOT(controller_methods, get_IsVisible, 3);
WL_SLOT(controller_methods, put_IsVisible, 4);
WL_SLOT(controller_methods, get_Bounds, 5);
WL_SLOT(controller_methods, put_Bounds, 6);
WL_SLOT(controller_methods, get_ZoomFactor, 7);
WL_SLOT(controller_methods, put_ZoomFactor, 8);
WL_SLOT(controller_methods, add_ZoomFactorChanged, 9);
WL_SLOT(controller_methods, remove_ZoomFactorChanged, 10);
WL_SLOT(controller_methods, SetBoundsAndZoomFactor, 11);
WL_SLOT(controller_methods, MoveFocus, 12);
WL_SLOT(controller_methods, add_MoveFocusRequested, 13);
WL_SLOT(controller_methods, remove_MoveFocusRequested, 14);
WL_SLOT(controller_methods, add_GotFocus, 15);
WL_SLOT(controller_methods, remove_GotFocus, 16);
WL_SLOT(controller_methods, add_LostFocus, 17);
WL_SLOT(controller_methods, remove_LostFocus, 18);
WL_SLOT(controller_methods, add_AcceleratorKeyPressed, 19);
WL_SLOT(controller_methods, remove_AcceleratorKeyPressed, 20);
WL_SLOT(controller_methods, get_ParentWindow, 21);
WL_SLOT(controller_methods, put_ParentWindow, 22);
WL_SLOT(controller_methods, NotifyParentWindowPositionChanged, 23);
WL_SLOT(controller_methods, Close, 24);
WL_SLOT(controller_methods, get_CoreWebView2, 25);
WL_SLOTS(controller_methods, 26);

WL_SLOT(controller2_methods, controller, 0);
WL_SLOT(controller2_methods, get_DefaultBackgroundColor, 26);
WL_SLOT(controller2_methods, put_DefaultBackgroundColor, 27);
WL_SLOTS(controller2_methods, 28);

WL_SLOT(controller3_methods, controller2, 0);
WL_SLOT(controller3_methods, get_RasterizationScale, 28);
WL_SLOT(controller3_methods, put_RasterizationScale, 29);
WL_SLOT(controller3_methods, get_ShouldDetectMonitorScaleChanges, 30);
WL_SLOT(controller3_methods, put_ShouldDetectMonitorScaleChanges, 31);
WL_SLOT(controller3_methods, add_RasterizationScaleChanged, 32);
WL_SLOT(controller3_methods, remove_RasterizationScaleChanged, 33);
WL_SLOT(controller3_methods, get_BoundsMode, 34);
WL_SLOT(controller3_methods, put_BoundsMode, 35);
WL_SLOTS(controller3_methods, 36);

WL_SLOT(core_view_methods, unknown, 0);
WL_SLOT(core_view_methods, get_Settings, 3);
WL_SLOT(core_view_methods, get_Source, 4);
WL_SLOT(core_view_methods, Navigate, 5);
WL_SLOT(core_view_methods, NavigateToString, 6);
WL_SLOT(core_view_methods, add_NavigationStarting, 7);
WL_SLOT(core_view_methods, remove_NavigationStarting, 8);
WL_SLOT(core_view_methods, add_ContentLoading, 9);
WL_SLOT(core_view_methods, remove_ContentLoading, 10);
WL_SLOT(core_view_methods, add_SourceChanged, 11);
WL_SLOT(core_view_methods, remove_SourceChanged, 12);
WL_SLOT(core_view_methods, add_HistoryChanged, 13);
WL_SLOT(core_view_methods, remove_HistoryChanged, 14);
WL_SLOT(core_view_methods, add_NavigationCompleted, 15);
WL_SLOT(core_view_methods, remove_NavigationCompleted, 16);
WL_SLOT(core_view_methods, add_FrameNavigationStarting, 17);
WL_SLOT(core_view_methods, remove_FrameNavigationStarting, 18);
WL_SLOT(core_view_methods, add_FrameNavigationCompleted, 19);
WL_SLOT(core_view_methods, remove_FrameNavigationCompleted, 20);
WL_SLOT(core_view_methods, add_ScriptDialogOpening, 21);
WL_SLOT(core_view_methods, remove_ScriptDialogOpening, 22);
WL_SLOT(core_view_methods, add_PermissionRequested, 23);
WL_SLOT(core_view_methods, remove_PermissionRequested, 24);
WL_SLOT(core_view_methods, add_ProcessFailed, 25);
WL_SLOT(core_view_methods, remove_ProcessFailed, 26);
WL_SLOT(core_view_methods, AddScriptToExecuteOnDocumentCreated, 27);
WL_SLOT(core_view_methods, RemoveScriptToExecuteOnDocumentCreated, 28);
WL_SLOT(core_view_methods, ExecuteScript, 29);
WL_SLOT(core_view_methods, CapturePreview, 30);
WL_SLOT(core_view_methods, Reload, 31);
WL_SLOT(core_view_methods, PostWebMessageAsJson, 32);
WL_SLOT(core_view_methods, PostWebMessageAsString, 33);
WL_SLOT(core_view_methods, add_WebMessageReceived, 34);
WL_SLOT(core_view_methods, remove_WebMessageReceived, 35);
WL_SLOT(core_view_methods, CallDevToolsProtocolMethod, 36);
WL_SLOT(core_view_methods, get_BrowserProcessId, 37);
WL_SLOT(core_view_methods, get_CanGoBack, 38);
WL_SLOT(core_view_methods, get_CanGoForward, 39);
WL_SLOT(core_view_methods, GoBack, 40);
WL_SLOT(core_view_methods, GoForward, 41);
WL_SLOT(core_view_methods, GetDevToolsProtocolEventReceiver, 42);
WL_SLOT(core_view_methods, Stop, 43);
WL_SLOT(core_view_methods, add_NewWindowRequested, 44);
WL_SLOT(core_view_methods, remove_NewWindowRequested, 45);
WL_SLOT(core_view_methods, add_DocumentTitleChanged, 46);
WL_SLOT(core_view_methods, remove_DocumentTitleChanged, 47);
WL_SLOT(core_view_methods, get_DocumentTitle, 48);
WL_SLOT(core_view_methods, AddHostObjectToScript, 49);
WL_SLOT(core_view_methods, RemoveHostObjectFromScript, 50);
WL_SLOT(core_view_methods, OpenDevToolsWindow, 51);
WL_SLOT(core_view_methods, add_ContainsFullScreenElementChanged, 52);
WL_SLOT(core_view_methods, remove_ContainsFullScreenElementChanged, 53);
WL_SLOT(core_view_methods, get_ContainsFullScreenElement, 54);
WL_SLOT(core_view_methods, add_WebResourceRequested, 55);
WL_SLOT(core_view_methods, remove_WebResourceRequested, 56);
WL_SLOT(core_view_methods, AddWebResourceRequestedFilter, 57);
WL_SLOT(core_view_methods, RemoveWebResourceRequestedFilter, 58);
WL_SLOT(core_view_methods, add_WindowCloseRequested, 59);
WL_SLOT(core_view_methods, remove_WindowCloseRequested, 60);
WL_SLOTS(core_view_methods, 61);

WL_SLOT(settings_methods, unknown, 0);
WL_SLOT(settings_methods, get_IsScriptEnabled, 3);
WL_SLOT(settings_methods, put_IsScriptEnabled, 4);
WL_SLOT(settings_methods, get_IsWebMessageEnabled, 5);
WL_SLOT(settings_methods, put_IsWebMessageEnabled, 6);
WL_SLOT(settings_methods, get_AreDefaultScriptDialogsEnabled, 7);
WL_SLOT(settings_methods, put_AreDefaultScriptDialogsEnabled, 8);
WL_SLOT(settings_methods, get_IsStatusBarEnabled, 9);
WL_SLOT(settings_methods, put_IsStatusBarEnabled, 10);
WL_SLOT(settings_methods, get_AreDevToolsEnabled, 11);
WL_SLOT(settings_methods, put_AreDevToolsEnabled, 12);
WL_SLOT(settings_methods, get_AreDefaultContextMenusEnabled, 13);
WL_SLOT(settings_methods, put_AreDefaultContextMenusEnabled, 14);
WL_SLOT(settings_methods, get_AreHostObjectsAllowed, 15);
WL_SLOT(settings_methods, put_AreHostObjectsAllowed, 16);
WL_SLOT(settings_methods, get_IsZoomControlEnabled, 17);
WL_SLOT(settings_methods, put_IsZoomControlEnabled, 18);
WL_SLOT(settings_methods, get_IsBuiltInErrorPageEnabled, 19);
WL_SLOT(settings_methods, put_IsBuiltInErrorPageEnabled, 20);
WL_SLOTS(settings_methods, 21);

WL_SLOT(web_message_arguments_methods, get_Source, 3);
WL_SLOT(web_message_arguments_methods, get_WebMessageAsJson, 4);
WL_SLOT(web_message_arguments_methods, TryGetWebMessageAsString, 5);
WL_SLOTS(web_message_arguments_methods, 6);

WL_SLOT(navigation_starting_arguments_methods, get_Uri, 3);
WL_SLOT(navigation_starting_arguments_methods, get_IsUserInitiated, 4);
WL_SLOT(navigation_starting_arguments_methods, get_IsRedirected, 5);
WL_SLOT(navigation_starting_arguments_methods, get_RequestHeaders, 6);
WL_SLOT(navigation_starting_arguments_methods, get_Cancel, 7);
WL_SLOT(navigation_starting_arguments_methods, put_Cancel, 8);
WL_SLOT(navigation_starting_arguments_methods, get_NavigationId, 9);
WL_SLOTS(navigation_starting_arguments_methods, 10);

WL_SLOT(navigation_completed_arguments_methods, get_IsSuccess, 3);
WL_SLOT(navigation_completed_arguments_methods, get_WebErrorStatus, 4);
WL_SLOT(navigation_completed_arguments_methods, get_NavigationId, 5);
WL_SLOTS(navigation_completed_arguments_methods, 6);

WL_SLOT(new_window_arguments_methods, get_Uri, 3);
WL_SLOT(new_window_arguments_methods, put_NewWindow, 4);
WL_SLOT(new_window_arguments_methods, get_NewWindow, 5);
WL_SLOT(new_window_arguments_methods, put_Handled, 6);
WL_SLOT(new_window_arguments_methods, get_Handled, 7);
WL_SLOT(new_window_arguments_methods, get_IsUserInitiated, 8);
WL_SLOT(new_window_arguments_methods, GetDeferral, 9);
WL_SLOT(new_window_arguments_methods, get_WindowFeatures, 10);
WL_SLOTS(new_window_arguments_methods, 11);

WL_SLOT(process_failed_arguments_methods, get_ProcessFailedKind, 3);
WL_SLOTS(process_failed_arguments_methods, 4);

WL_SLOT(result_and_object_handler, Invoke, 3);
WL_SLOTS(result_and_object_handler, 4);
WL_SLOT(result_and_text_handler, Invoke, 3);
WL_SLOTS(result_and_text_handler, 4);
WL_SLOT(event_handler, Invoke, 3);
WL_SLOTS(event_handler, 4);

#undef WL_SLOT
#undef WL_SLOTS

using environment_object = com_object<environment_methods>;
using controller_object = com_object<controller_methods>;
using controller2_object = com_object<controller2_methods>;
using controller3_object = com_object<controller3_methods>;
using core_view_object = com_object<core_view_methods>;
using settings_object = com_object<settings_methods>;

// Interface identifiers, as published.
constexpr GUID iid_controller2 = {0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
constexpr GUID iid_controller3 = {0xf9614724, 0x5d2b, 0x41dc, {0xae, 0xf7, 0x73, 0xd6, 0x2b, 0x51, 0x54, 0x3b}};
constexpr GUID iid_environment_created = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
constexpr GUID iid_controller_created = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
constexpr GUID iid_script_added = {0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
constexpr GUID iid_script_executed = {0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
constexpr GUID iid_web_message_received = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
constexpr GUID iid_navigation_starting = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
constexpr GUID iid_navigation_completed = {0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
constexpr GUID iid_new_window_requested = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
constexpr GUID iid_process_failed = {0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
constexpr GUID iid_rasterization_scale_changed = {
    0x9c98c8b1, 0xac53, 0x427e, {0xa3, 0x45, 0x30, 0x49, 0xb5, 0x52, 0x4b, 0xbe}};
constexpr GUID iid_unknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool same_guid(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int index = 0; index < 8; ++index) {
        if (a.Data4[index] != b.Data4[index]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// References to the runtime's objects.

template <class Object>
const unknown_methods& unknown_of(Object* object) {
    // Every table begins with IUnknown's three methods.
    return *reinterpret_cast<const unknown_methods*>(object->methods);
}

template <class Object>
class com_ptr {
public:
    com_ptr() = default;
    // Takes over a reference the caller holds.
    static com_ptr adopt(Object* object) {
        com_ptr held;
        held.object_ = object;
        return held;
    }
    // Adds a reference of its own.
    static com_ptr retain(Object* object) {
        if (object) unknown_of(object).AddRef(object);
        return adopt(object);
    }
    com_ptr(const com_ptr& other) : object_(other.object_) {
        if (object_) unknown_of(object_).AddRef(object_);
    }
    com_ptr(com_ptr&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    com_ptr& operator=(com_ptr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~com_ptr() { reset(); }

    void reset() {
        if (object_) unknown_of(object_).Release(object_);
        object_ = nullptr;
    }
    Object* get() const { return object_; }
    const decltype(Object::methods)& methods() const { return object_->methods; }
    explicit operator bool() const { return object_ != nullptr; }

    // The same object through another of its interfaces, or empty.
    template <class Other>
    com_ptr<Other> query(const GUID& iid) const {
        void* found = nullptr;
        if (!object_ || FAILED(unknown_of(object_).QueryInterface(object_, iid, &found)) || !found) {
            return com_ptr<Other>();
        }
        return com_ptr<Other>::adopt(static_cast<Other*>(found));
    }

private:
    Object* object_ = nullptr;
};

// ---------------------------------------------------------------------------
// Handlers of our own that the runtime calls back.

struct handler_header {
    const void* methods;  // what the runtime reads: the handler's table
};

template <class... Arguments>
class callback : private handler_header {
public:
    using body_type = std::function<HRESULT(Arguments...)>;

    // A handler with one reference, the caller's: hand it to the runtime,
    // then release().
    static callback* create(const GUID& iid, body_type body) { return new callback(iid, std::move(body)); }

    void* as_handler() { return static_cast<handler_header*>(this); }
    void release() { Release(as_handler()); }

private:
    callback(const GUID& iid, body_type body) : handler_header{&table}, iid_(iid), body_(std::move(body)) {}

    static callback* self_of(void* self) { return static_cast<callback*>(static_cast<handler_header*>(self)); }

    static HRESULT STDMETHODCALLTYPE QueryInterface(void* self, const GUID& iid, void** object) {
        if (!object) return E_POINTER;
        if (same_guid(iid, iid_unknown) || same_guid(iid, self_of(self)->iid_)) {
            AddRef(self);
            *object = self;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    static ULONG STDMETHODCALLTYPE AddRef(void* self) { return ++self_of(self)->references_; }
    static ULONG STDMETHODCALLTYPE Release(void* self) {
        callback* handler = self_of(self);
        const ULONG left = --handler->references_;
        if (left == 0) delete handler;
        return left;
    }
    static HRESULT STDMETHODCALLTYPE Invoke(void* self, Arguments... arguments) {
        // Nothing may unwind into the runtime.
        try {
            return self_of(self)->body_(arguments...);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    static const handler_methods<Arguments...> table;

    std::atomic<ULONG> references_{1};
    GUID iid_;
    body_type body_;
};

template <class... Arguments>
const handler_methods<Arguments...> callback<Arguments...>::table = {
    {&callback::QueryInterface, &callback::AddRef, &callback::Release}, &callback::Invoke};

// Hands a new handler to a call of the runtime, which keeps its own
// reference when it needs one.
template <class... Arguments, class Call>
HRESULT with_handler(const GUID& iid, std::function<HRESULT(Arguments...)> body, Call call) {
    callback<Arguments...>* handler = callback<Arguments...>::create(iid, std::move(body));
    const HRESULT result = call(handler->as_handler());
    handler->release();
    return result;
}

// ---------------------------------------------------------------------------
// Texts and results.

std::wstring wide(const std::string& text) {
    const wide_string units = unicode::utf8_to_utf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(LPCWSTR text) {
    if (!text) return std::string();
    return unicode::utf8_from_utf16(wide_string(reinterpret_cast<const wide_char*>(text)));
}

// A text the runtime allocated for us.
std::string take_text(LPWSTR text) {
    std::string taken = narrow(text);
    if (text) CoTaskMemFree(text);
    return taken;
}

web_view_status status_of(HRESULT result) {
    if (SUCCEEDED(result)) return web_view_status::success();
    if (result == static_cast<HRESULT>(web_view_codes::file_not_found)) return web_view_status::missing(result);
    return web_view_status::failure(result);
}

BOOL flag(bool on) { return on ? TRUE : FALSE; }

// ---------------------------------------------------------------------------
// The runtime's loader: WebView2Loader.dll in the program's own folder.

using version_function = HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder, LPWSTR* version);
using environment_function = HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder, LPCWSTR user_data_folder,
                                                     void* options, void* handler);

struct runtime_loader {
    DWORD error = 0;  // why it could not be loaded
    version_function available_version = nullptr;
    environment_function create_environment = nullptr;

    bool loaded() const { return available_version && create_environment; }
    web_view_status missing() const { return web_view_status::missing(HRESULT_FROM_WIN32(error)); }
};

std::wstring program_folder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            std::wstring folder(path.data(), length);
            const std::size_t separator = folder.find_last_of(L"\\/");
            return separator == std::wstring::npos ? std::wstring() : folder.substr(0, separator);
        }
        path.resize(path.size() * 2);
    }
    return std::wstring();
}

template <class Function>
Function entry_point(HMODULE module, const char* name) {
    // Through the generic function type, which any function pointer may take.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

runtime_loader load_runtime_loader() {
    runtime_loader loader;
    const std::wstring folder = program_folder();
    if (folder.empty()) {
        loader.error = ERROR_MOD_NOT_FOUND;
        return loader;
    }
    const std::wstring path = folder + L"\\WebView2Loader.dll";
    // By full path; its own dependencies from its folder and the system's.
    HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) {
        loader.error = GetLastError();
        if (loader.error == 0) loader.error = ERROR_MOD_NOT_FOUND;
        return loader;
    }
    loader.available_version = entry_point<version_function>(module, "GetAvailableCoreWebView2BrowserVersionString");
    loader.create_environment =
        entry_point<environment_function>(module, "CreateCoreWebView2EnvironmentWithOptions");
    if (!loader.loaded()) {
        loader.error = ERROR_PROC_NOT_FOUND;
        FreeLibrary(module);
    }
    return loader;
}

runtime_loader& loader() {
    static runtime_loader instance = load_runtime_loader();
    return instance;
}

// WebView2 lives in a single-threaded apartment on the UI thread; the
// apartment stays for the thread's life.
HRESULT enter_apartment() {
    thread_local HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return entered == RPC_E_CHANGED_MODE ? entered : S_OK;
}

// ---------------------------------------------------------------------------
// A view.

// What the handlers of a view reach: its listener while the view lives.
struct view_link {
    web_view_listener* listener = nullptr;
    bool alive = true;
};

using event_body = std::function<HRESULT(void*, void*)>;

template <class Methods>
com_object<Methods>* arguments_of(void* arguments) {
    return static_cast<com_object<Methods>*>(arguments);
}

class win32_web_view : public web_view {
public:
    win32_web_view(com_ptr<controller_object> controller, com_ptr<core_view_object> view, web_view_listener& listener)
        : controller_(std::move(controller)),
          controller2_(controller_.query<controller2_object>(iid_controller2)),
          controller3_(controller_.query<controller3_object>(iid_controller3)),
          view_(std::move(view)),
          link_(std::make_shared<view_link>()) {
        link_->listener = &listener;
        subscribe();
    }

    ~win32_web_view() override {
        link_->alive = false;
        for (const subscription& held : subscriptions_) held.remove(held.owner, held.token);
        if (controller3_ && rasterization_token_) {
            controller3_.methods()->remove_RasterizationScaleChanged(controller3_.get(), *rasterization_token_);
        }
        controller_.methods()->Close(controller_.get());
        // The view, then the later controller interfaces, then the controller.
        view_.reset();
        controller3_.reset();
        controller2_.reset();
        controller_.reset();
    }

    web_view_status set_visible(bool visible) override {
        return status_of(controller_.methods()->put_IsVisible(controller_.get(), flag(visible)));
    }
    web_view_status set_bounds(const web_view_bounds& bounds) override {
        const RECT rectangle{bounds.left, bounds.top, bounds.right, bounds.bottom};
        return status_of(controller_.methods()->put_Bounds(controller_.get(), rectangle));
    }
    web_view_status set_rasterization_scale(double scale) override {
        if (!controller3_) return web_view_status::failure(web_view_codes::no_interface);
        return status_of(controller3_.methods()->put_RasterizationScale(controller3_.get(), scale));
    }
    web_view_status set_detects_monitor_scale_changes(bool detects) override {
        if (!controller3_) return web_view_status::failure(web_view_codes::no_interface);
        return status_of(controller3_.methods()->put_ShouldDetectMonitorScaleChanges(controller3_.get(), flag(detects)));
    }
    web_view_status set_default_background(const web_view_colour& colour) override {
        if (!controller2_) return web_view_status::failure(web_view_codes::no_interface);
        const colour_value value{colour.alpha, colour.red, colour.green, colour.blue};
        return status_of(controller2_.methods()->put_DefaultBackgroundColor(controller2_.get(), value));
    }
    web_view_status move_focus() override {
        const int programmatic = 0;  // COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
        return status_of(controller_.methods()->MoveFocus(controller_.get(), programmatic));
    }
    web_view_status notify_parent_window_moved() override {
        return status_of(controller_.methods()->NotifyParentWindowPositionChanged(controller_.get()));
    }

    web_view_status apply_settings(const web_view_settings& settings) override {
        void* found = nullptr;
        const HRESULT got = view_.methods()->get_Settings(view_.get(), &found);
        if (FAILED(got) || !found) return status_of(FAILED(got) ? got : E_POINTER);
        const auto held = com_ptr<settings_object>::adopt(static_cast<settings_object*>(found));
        HRESULT result = held.methods()->put_IsScriptEnabled(held.get(), flag(settings.scripts));
        if (SUCCEEDED(result)) {
            result = held.methods()->put_AreDefaultScriptDialogsEnabled(held.get(), flag(settings.default_script_dialogs));
        }
        if (SUCCEEDED(result)) result = held.methods()->put_IsWebMessageEnabled(held.get(), flag(settings.web_messages));
        return status_of(result);
    }
    web_view_status navigate(const std::string& address) override {
        return status_of(view_.methods()->Navigate(view_.get(), wide(address).c_str()));
    }
    web_view_status navigate_to_string(const std::string& html) override {
        return status_of(view_.methods()->NavigateToString(view_.get(), wide(html).c_str()));
    }
    web_view_status add_script_at_document_creation(const std::string& script, script_added completed) override {
        std::shared_ptr<view_link> link = link_;
        std::function<HRESULT(HRESULT, LPCWSTR)> body = [link, completed](HRESULT result, LPCWSTR id) {
            if (link->alive && completed) completed(status_of(result), narrow(id));
            return S_OK;
        };
        const std::wstring text = wide(script);
        return status_of(with_handler(iid_script_added, std::move(body), [&](void* handler) {
            return view_.methods()->AddScriptToExecuteOnDocumentCreated(view_.get(), text.c_str(), handler);
        }));
    }
    web_view_status remove_script_at_document_creation(const std::string& id) override {
        return status_of(view_.methods()->RemoveScriptToExecuteOnDocumentCreated(view_.get(), wide(id).c_str()));
    }
    web_view_status execute_script(const std::string& script, script_executed completed) override {
        std::shared_ptr<view_link> link = link_;
        std::function<HRESULT(HRESULT, LPCWSTR)> body = [link, completed](HRESULT result, LPCWSTR json) {
            if (link->alive && completed) completed(status_of(result), json ? narrow(json) : std::string("null"));
            return S_OK;
        };
        const std::wstring text = wide(script);
        return status_of(with_handler(iid_script_executed, std::move(body), [&](void* handler) {
            return view_.methods()->ExecuteScript(view_.get(), text.c_str(), handler);
        }));
    }
    web_view_status post_web_message_as_json(const std::string& json) override {
        return status_of(view_.methods()->PostWebMessageAsJson(view_.get(), wide(json).c_str()));
    }

private:
    struct subscription {
        void* owner;
        remove_handler remove;
        registration_token token;
    };

    void add_event(add_handler add, remove_handler remove, const GUID& iid, event_body body) {
        registration_token token{0};
        const HRESULT result =
            with_handler(iid, std::move(body), [&](void* handler) { return add(view_.get(), handler, &token); });
        if (SUCCEEDED(result)) subscriptions_.push_back({view_.get(), remove, token});
    }

    // Each handler reads its arguments and asks the listener, while the view
    // lives; an argument the runtime cannot give keeps its default.
    void subscribe() {
        const std::shared_ptr<view_link> link = link_;
        const core_view_methods& methods = *view_.methods();

        add_event(methods.add_WebMessageReceived, methods.remove_WebMessageReceived, iid_web_message_received,
                  [link](void*, void* raw) {
                      if (!link->alive || !raw) return S_OK;
                      auto* arguments = arguments_of<web_message_arguments_methods>(raw);
                      web_message message;
                      LPWSTR text = nullptr;
                      if (SUCCEEDED(arguments->methods->get_Source(arguments, &text))) message.source = take_text(text);
                      text = nullptr;
                      if (SUCCEEDED(arguments->methods->get_WebMessageAsJson(arguments, &text))) {
                          message.json = take_text(text);
                      }
                      link->listener->on_web_message(message);
                      return S_OK;
                  });

        add_event(methods.add_NavigationStarting, methods.remove_NavigationStarting, iid_navigation_starting,
                  [link](void*, void* raw) {
                      if (!link->alive || !raw) return S_OK;
                      auto* arguments = arguments_of<navigation_starting_arguments_methods>(raw);
                      navigation_starting starting;
                      LPWSTR text = nullptr;
                      if (SUCCEEDED(arguments->methods->get_Uri(arguments, &text))) starting.address = take_text(text);
                      BOOL on = FALSE;
                      if (SUCCEEDED(arguments->methods->get_IsUserInitiated(arguments, &on))) {
                          starting.user_initiated = on != FALSE;
                      }
                      on = FALSE;
                      if (SUCCEEDED(arguments->methods->get_IsRedirected(arguments, &on))) starting.redirected = on != FALSE;
                      UINT64 id = 0;
                      if (SUCCEEDED(arguments->methods->get_NavigationId(arguments, &id))) starting.navigation_id = id;
                      link->listener->on_navigation_starting(starting);
                      if (starting.cancel) arguments->methods->put_Cancel(arguments, TRUE);
                      return S_OK;
                  });

        add_event(methods.add_NavigationCompleted, methods.remove_NavigationCompleted, iid_navigation_completed,
                  [link](void*, void* raw) {
                      if (!link->alive || !raw) return S_OK;
                      auto* arguments = arguments_of<navigation_completed_arguments_methods>(raw);
                      navigation_completed done;
                      BOOL success = FALSE;
                      if (SUCCEEDED(arguments->methods->get_IsSuccess(arguments, &success))) done.success = success != FALSE;
                      int status = 0;
                      if (SUCCEEDED(arguments->methods->get_WebErrorStatus(arguments, &status))) {
                          done.web_error_status = status;
                      }
                      UINT64 id = 0;
                      if (SUCCEEDED(arguments->methods->get_NavigationId(arguments, &id))) done.navigation_id = id;
                      link->listener->on_navigation_completed(done);
                      return S_OK;
                  });

        add_event(methods.add_NewWindowRequested, methods.remove_NewWindowRequested, iid_new_window_requested,
                  [link](void*, void* raw) {
                      if (!raw) return S_OK;
                      auto* arguments = arguments_of<new_window_arguments_methods>(raw);
                      new_window_request request;
                      LPWSTR text = nullptr;
                      if (SUCCEEDED(arguments->methods->get_Uri(arguments, &text))) request.address = take_text(text);
                      BOOL on = FALSE;
                      if (SUCCEEDED(arguments->methods->get_IsUserInitiated(arguments, &on))) {
                          request.user_initiated = on != FALSE;
                      }
                      // A listener that throws leaves the window denied.
                      arguments->methods->put_Handled(arguments, TRUE);
                      if (!link->alive) return S_OK;
                      link->listener->on_new_window_requested(request);
                      if (!request.deny) arguments->methods->put_Handled(arguments, FALSE);
                      return S_OK;
                  });

        add_event(methods.add_ProcessFailed, methods.remove_ProcessFailed, iid_process_failed, [link](void*, void* raw) {
            if (!link->alive || !raw) return S_OK;
            auto* arguments = arguments_of<process_failed_arguments_methods>(raw);
            int kind = -1;
            arguments->methods->get_ProcessFailedKind(arguments, &kind);
            web_view_process_failure failure = web_view_process_failure::other_process_exited;
            if (kind == 0) failure = web_view_process_failure::browser_exited;
            if (kind == 1) failure = web_view_process_failure::renderer_exited;
            if (kind == 2) failure = web_view_process_failure::renderer_unresponsive;
            link->listener->on_process_failed(failure);
            return S_OK;
        });

        if (controller3_) {
            const com_ptr<controller3_object> controller = controller3_;
            registration_token token{0};
            event_body body = [link, controller](void*, void*) {
                double scale = 1.0;
                if (!link->alive || FAILED(controller.methods()->get_RasterizationScale(controller.get(), &scale))) {
                    return S_OK;
                }
                link->listener->on_rasterization_scale_changed(scale);
                return S_OK;
            };
            const HRESULT result = with_handler(iid_rasterization_scale_changed, std::move(body), [&](void* handler) {
                return controller3_.methods()->add_RasterizationScaleChanged(controller3_.get(), handler, &token);
            });
            if (SUCCEEDED(result)) rasterization_token_ = std::make_unique<registration_token>(token);
        }
    }

    com_ptr<controller_object> controller_;
    com_ptr<controller2_object> controller2_;
    com_ptr<controller3_object> controller3_;
    com_ptr<core_view_object> view_;
    std::shared_ptr<view_link> link_;
    std::vector<subscription> subscriptions_;
    std::unique_ptr<registration_token> rasterization_token_;
};

// ---------------------------------------------------------------------------
// An environment and the service.

class win32_environment : public web_view_environment {
public:
    explicit win32_environment(com_ptr<environment_object> environment) : environment_(std::move(environment)) {}

    web_view_status create_view(native_window parent, web_view_listener& listener, view_created completed) override {
        web_view_listener* target = &listener;
        // The handler keeps the environment alive until the runtime answers.
        const com_ptr<environment_object> keep = environment_;
        std::function<HRESULT(HRESULT, void*)> body = [keep, target, completed](HRESULT result, void* created) {
            if (!completed) return S_OK;
            if (FAILED(result) || !created) {
                completed(FAILED(result) ? status_of(result) : web_view_status::failure(web_view_codes::unexpected),
                          nullptr);
                return S_OK;
            }
            const auto controller = com_ptr<controller_object>::retain(static_cast<controller_object*>(created));
            void* found = nullptr;
            const HRESULT got = controller.methods()->get_CoreWebView2(controller.get(), &found);
            if (FAILED(got) || !found) {
                completed(status_of(FAILED(got) ? got : E_POINTER), nullptr);
                return S_OK;
            }
            auto view = com_ptr<core_view_object>::adopt(static_cast<core_view_object*>(found));
            completed(web_view_status::success(), std::unique_ptr<web_view>(new win32_web_view(controller, view, *target)));
            return S_OK;
        };
        HWND window = reinterpret_cast<HWND>(parent.value);
        return status_of(with_handler(iid_controller_created, std::move(body), [&](void* handler) {
            return environment_.methods()->CreateCoreWebView2Controller(environment_.get(), window, handler);
        }));
    }

private:
    com_ptr<environment_object> environment_;
};

class win32_web_view_service : public web_view_service {
public:
    web_view_runtime installed_runtime() override {
        web_view_runtime runtime;
        if (!loader().loaded()) {
            runtime.status = loader().missing();
            return runtime;
        }
        LPWSTR version = nullptr;
        runtime.status = status_of(loader().available_version(nullptr, &version));
        runtime.version = take_text(version);
        return runtime;
    }

    web_view_status create_environment(const std::string& user_data_folder, environment_created completed) override {
        if (!loader().loaded()) return loader().missing();
        const HRESULT apartment = enter_apartment();
        if (FAILED(apartment)) return status_of(apartment);
        // A loader that answers inside a call that then fails must not
        // report twice.
        auto failed_at_once = std::make_shared<bool>(false);
        std::function<HRESULT(HRESULT, void*)> body = [completed, failed_at_once](HRESULT result, void* created) {
            if (*failed_at_once || !completed) return S_OK;
            if (FAILED(result) || !created) {
                completed(FAILED(result) ? status_of(result) : web_view_status::failure(web_view_codes::unexpected),
                          nullptr);
                return S_OK;
            }
            completed(web_view_status::success(),
                      std::unique_ptr<web_view_environment>(new win32_environment(
                          com_ptr<environment_object>::retain(static_cast<environment_object*>(created)))));
            return S_OK;
        };
        const std::wstring folder = wide(user_data_folder);
        const HRESULT result = with_handler(iid_environment_created, std::move(body), [&](void* handler) {
            return loader().create_environment(nullptr, folder.c_str(), nullptr, handler);
        });
        if (FAILED(result)) *failed_at_once = true;
        return status_of(result);
    }

    std::size_t dispatch_pending() override { return 0; }
};

}  // namespace

#ifdef WENDLOW_TEST_SEAMS
void replace_webview2_loader_for_tests(void* available_version, void* create_environment) {
    runtime_loader& replaced = loader();
    replaced.available_version = reinterpret_cast<version_function>(available_version);
    replaced.create_environment = reinterpret_cast<environment_function>(create_environment);
    replaced.error = replaced.loaded() ? 0 : ERROR_MOD_NOT_FOUND;
}
#endif

template <>
web_view_service& service_slot<web_view_service>::system() {
    static win32_web_view_service instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
