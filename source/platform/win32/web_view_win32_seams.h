#pragma once
// Test builds only: the WebView2 back end with a stand-in runtime of the
// test's own in place of WebView2Loader.dll, so its handlers, references and
// texts can be checked where no runtime is installed. Both entry points are
// the loader's exports (GetAvailableCoreWebView2BrowserVersionString and
// CreateCoreWebView2EnvironmentWithOptions); null for both makes the runtime
// missing.
#if defined(_WIN32) && defined(WENDLOW_TEST_SEAMS)

namespace wl {
namespace platform {

void replace_webview2_loader_for_tests(void* available_version, void* create_environment);

}  // namespace platform
}  // namespace wl

#endif
