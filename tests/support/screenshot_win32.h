#pragma once
// A screenshot of the test run's X screen (or a part of it) as
// $WENDLOW_BINARY_DIR/artefacts/NAME.png, for the Windows GUI tests under
// wine: ImageMagick's import, which wine starts as the Unix program it is.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace wl {
namespace tests {

// A Unix path as wine's drive Z: names it.
inline std::wstring dos_path(const std::string& unix_path) {
    std::wstring path = L"Z:" + std::wstring(unix_path.begin(), unix_path.end());
    for (auto& each : path)
        if (each == L'/') each = L'\\';
    return path;
}

inline bool png_complete(const std::wstring& path) {
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    if (!file) return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return bytes.size() > 16 && bytes.compare(bytes.size() - 8, 4, "IEND") == 0;
}

// The whole screen, or the part given (screen pixels).
inline void screenshot(const std::string& name, const RECT* part) {
    const char* build = std::getenv("WENDLOW_BINARY_DIR");
    ASSERT_NE(build, nullptr) << "WENDLOW_BINARY_DIR is not set";
    const std::string folder = std::string(build) + "/artefacts";
    CreateDirectoryW(dos_path(folder).c_str(), nullptr);
    const std::string file = folder + "/" + name + ".png";
    DeleteFileW(dos_path(file).c_str());
    std::wstring command = L"import -window root";
    if (part) {
        command += L" -crop " + std::to_wstring(part->right - part->left) + L"x" +
                   std::to_wstring(part->bottom - part->top) + L"+" + std::to_wstring(part->left) + L"+" +
                   std::to_wstring(part->top) + L" +repage";
    }
    command += L" \"" + std::wstring(file.begin(), file.end()) + L"\"";
    const std::wstring program = dos_path("/usr/bin/import");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process))
        << "ImageMagick's import is missing (scripts/setup.sh installs it)";
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    // A Unix program has no handle to wait on: wait for its finished file.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!png_complete(dos_path(file)) && std::chrono::steady_clock::now() < give_up) Sleep(50);
    EXPECT_TRUE(png_complete(dos_path(file))) << "no screenshot in " << file;
}

}  // namespace tests
}  // namespace wl

#endif  // _WIN32
