#include <windows.h>
#include <io.h>

#include <cstdio>

#include "platform/console.h"
#include "platform/unicode.h"
#include "platform/win32/console_win32.h"

namespace wl {
namespace platform {
namespace {

bool console_mode(HANDLE handle, DWORD& mode) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The system hands a windowed program no console handles: started from a
// console without redirection its standard handles are empty, and started
// with output sent to a file or a pipe it holds that file or pipe.
bool goes_somewhere(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void write_to_console(DWORD which, FILE* stream) {
    // Read access as well: the console mode (colour or not) can only be
    // read through a handle that has it.
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    SetStdHandle(which, console);
    // The C runtime's stream, for what is written with stdio (an error that
    // ends the program, the runtime's own messages).
    if (_wfreopen(L"CONOUT$", L"w", stream) != nullptr && stream == stderr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

}  // namespace

void write_unredirected_output_to_parent_console() {
    const bool output_redirected = goes_somewhere(STD_OUTPUT_HANDLE);
    const bool error_redirected = goes_somewhere(STD_ERROR_HANDLE);
    // Attached only when needed: an attached process also receives the
    // console's Ctrl+C and close events (the stop service handles them).
    if (output_redirected && error_redirected) return;
    // Fails when no console started the program (Explorer, the Start menu,
    // the Run key): its lines then reach only the debug log.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!output_redirected) write_to_console(STD_OUTPUT_HANDLE, stdout);
    if (!error_redirected) write_to_console(STD_ERROR_HANDLE, stderr);
}

// Colour codes only where the console turns them into colour: a console
// without virtual-terminal processing prints them as text, and a file or a
// pipe keeps them as bytes.
bool system_stdout_is_terminal() {
    DWORD mode = 0;
    return console_mode(GetStdHandle(STD_OUTPUT_HANDLE), mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// A console is written in UTF-16, so every character shows whatever its code
// page; output sent to a file or a pipe stays UTF-8 bytes. With no standard
// output at all (a windowed program no console started) the line is dropped.
void system_write_stdout_line(const std::string& text) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (console_mode(out, mode)) {
        std::fflush(stdout);
        const wide_string line = unicode::utf8_to_utf16(text) + u"\r\n";
        DWORD written = 0;
        WriteConsoleW(out, line.c_str(), static_cast<DWORD>(line.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace platform
}  // namespace wl
