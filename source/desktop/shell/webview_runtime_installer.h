#pragma once
// The WebView2 runtime's own installer, when it ships beside the program
// ("MicrosoftEdgeWebview2Setup.exe"): run silently, without a window, only
// once its signature and signer have been checked (as the update
// installer's are), and waited for on a thread of its own.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/wide_text.h"

namespace wl {
namespace webview_runtime_installer {

// The installer's place: the program's folder + "/MicrosoftEdgeWebview2Setup.exe".
std::string path();
std::string path_in(const std::string& program_folder);

// Whether a file is there (false also when the folder cannot be read).
bool present(const std::string& installer);

// The signer's name its refusals give (a build setting); who must have
// signed it is pinned by subject and issuer (platform/process.h).
std::string signer();

// A double quote, the path (with "\" separators), a double quote, then
// " /silent /install".
wide_string command_line(const std::string& installer);

struct result {
    enum class outcome {
        ran,          // started and ended: exit_code
        refused,      // missing, unsigned or signed by another: never started (reason)
        not_started,  // checked, but the system could not start it: error_code
    };
    outcome what = outcome::refused;
    std::uint32_t exit_code = 0;
    std::uint32_t error_code = 0;
    std::string reason;
};

// Runs the installer and waits for it on the calling thread, logging how it
// ended.
result run(const std::string& installer);

// Runs it on a new thread of its own and returns at once; `finished` runs on
// that thread when the installer has ended or was not started, and should
// only hand the result to the UI thread (post a window message). The thread
// is not joined: quitting the program does not wait for the installer.
void start(const std::string& installer, std::function<void(const result&)> finished);

}  // namespace webview_runtime_installer
}  // namespace wl
