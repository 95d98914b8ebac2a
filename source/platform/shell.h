#pragma once
// The desktop shell's small services: opening a web address in the user's
// browser, opening a folder in the file manager, message and OK/Cancel
// boxes, the clipboard and sound files.
//
// On Windows: ShellExecute (tried the ways the shell's open operation needs,
// each try reported back), explorer.exe from the Windows folder, MessageBox
// (top-most and task-modal), the clipboard as CF_UNICODETEXT and PlaySound
// (winmm, loaded from the system folder). On Linux a headless stand-in
// prints what a user would see (the address, the folder, the box and its
// answer, the sound) and keeps the clipboard's text; a confirm box is
// answered by WENDLOW_CONFIRM_ANSWER ("ok", else Cancel).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

// One ShellExecute call and what it gave.
struct open_attempt {
    std::string name;          // "open with empty param", ...
    std::intptr_t result = 0;  // the call's result; above 32 means it opened
    std::string error_text;    // the system's last error after a failure

    bool succeeded() const { return result > 32; }
};

// What opening an address did: whether COM could be initialised for the
// calls (single-threaded, OLE 1 DDE off) and its result code, and every
// attempt in order, up to the first that succeeded. An address that is not
// an absolute http or https address is refused before any call.
struct open_report {
    bool refused = false;
    bool com_initialized = false;
    std::int32_t com_result = 0;  // the HRESULT of CoInitializeEx
    std::vector<open_attempt> attempts;

    bool opened() const { return !attempts.empty() && attempts.back().succeeded(); }
};

// The order of the attempts, each a ShellExecute with no owner window and
// the normal show command; the address itself is the file or, for the
// rundll32 try, follows "url.dll,FileProtocolHandler ".
//   "open with empty param"      operation "open", parameters ""
//   "open with null param"       operation "open", no parameters
//   "rundll32 with empty param"  "open" of rundll32.exe from the system folder
//   "null with empty param"      no operation, parameters ""
//   "null with null param"       no operation, no parameters
extern const char* const open_attempt_names[5];

class shell_service {
public:
    virtual ~shell_service() = default;

    // Any thread (COM is initialised and uninitialised around the calls on
    // the calling thread). Stops at the first attempt that succeeds.
    virtual open_report open_address(const std::string& address) = 0;
    // The file manager at a folder (the path as the caller has it; Windows
    // turns "/" into "\"). False when it could not be started.
    virtual bool open_folder(const std::string& path) = 0;
    // A box with an OK button, without owner, top-most and task-modal;
    // returns when the user closed it.
    virtual void show_message_box(const std::string& text, const std::string& caption) = 0;
    // The same with OK and Cancel: true for OK.
    virtual bool show_confirm_box(const std::string& text, const std::string& caption) = 0;
    // Puts the text on the clipboard as Unicode text, without owner.
    virtual bool set_clipboard_text(const std::string& text) = 0;
    // The clipboard's Unicode text; none when it holds none.
    virtual std::optional<std::string> clipboard_text() = 0;
    // Starts playing a sound file and returns at once; a missing file plays
    // nothing (no default sound). False when it could not be started.
    virtual bool play_sound_file(const std::string& path) = 0;
};

inline shell_service& current_shell() { return service_slot<shell_service>::current(); }

// Whether the address may be handed to the shell: "http://" or "https://"
// (any letter case) and a host, without white space, control characters or
// double quotes. Anything else could name a program or a file to run.
bool is_openable_web_address(const std::string& address);

}  // namespace platform
}  // namespace wl
