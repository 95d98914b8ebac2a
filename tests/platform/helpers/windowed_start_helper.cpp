// A windowed program (linked with -mwindows, as the client is) that starts
// as the client does and then writes to standard output and standard error,
// for the test of where a windowed program's lines go
// (windowed_start_test.py):
//   windowed_start_helper print [FILE]   a line through the console service,
//                                        one through the standard error
//                                        handle (where the runtime writes its
//                                        own messages) and one through stdio's
//                                        stderr; then into FILE, when given,
//                                        "done" and whether stdio's stderr has
//                                        a descriptor
//   windowed_start_helper print-vt       the same, after turning the console's
//                                        virtual-terminal processing on
//   windowed_start_helper detached FILE  starts "print FILE" as Explorer does
//                                        (no console, no handles) and ends
//                                        with its exit code
//   2  wrong arguments; 3  the start or the wait failed; 4  no console, or
//   one that refused virtual-terminal processing
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/library_search.h"
#include "platform/process_start.h"

namespace {

// Not ASCII, so a wrong code page or a byte-wise console write shows.
const char* const sample = "Zo\xC3\xAB \xE2\x9C\x93";

int print(const char* done_file) {
    wl::platform::console_service& console = wl::platform::current_console();
    console.write_line(std::string("output: ") + sample + " colour=" + (console.is_terminal() ? "yes" : "no"));
    const std::string handle_line = std::string("handle error: ") + sample + "\n";
    DWORD written = 0;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        WriteFile(error, handle_line.data(), static_cast<DWORD>(handle_line.size()), &written, nullptr);
    }
    std::fprintf(stderr, "stdio error: %s\n", sample);
    std::fflush(stderr);
    if (done_file) {
        std::FILE* file = std::fopen(done_file, "w");
        if (!file) return 3;
        std::fprintf(file, "done stdio-stderr=%s\n", _fileno(stderr) >= 0 ? "yes" : "no");
        std::fclose(file);
    }
    return 0;
}

int print_with_virtual_terminal() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(out, &mode) || !SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return 4;
    return print(nullptr);
}

int start_detached(const char* done_file) {
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return 3;
    std::wstring command = L"\"" + std::wstring(self) + L"\" print \"";
    for (const char* c = done_file; *c; ++c) command += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    command += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &startup,
                        &process)) {
        return 3;
    }
    CloseHandle(process.hThread);
    DWORD code = 3;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0 || !GetExitCodeProcess(process.hProcess, &code)) {
        code = 3;
    }
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
    wl::platform::load_libraries_from_system_folder_only();
    wl::platform::prepare_windowed_process();
    if (argc >= 2 && std::strcmp(argv[1], "print") == 0) return print(argc >= 3 ? argv[2] : nullptr);
    if (argc == 2 && std::strcmp(argv[1], "print-vt") == 0) return print_with_virtual_terminal();
    if (argc == 3 && std::strcmp(argv[1], "detached") == 0) return start_detached(argv[2]);
    return 2;
}
