#include "platform/win32/integrity_win32.h"

namespace wl {
namespace platform {
namespace win32 {
namespace {

// The mandatory integrity level of a process (its relative identifier:
// 0x2000 medium, 0x3000 high); false when it cannot be read.
bool integrity_of(HANDLE process, DWORD& level) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return false;
    alignas(TOKEN_MANDATORY_LABEL) unsigned char buffer[128];
    DWORD size = 0;
    const bool read = GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size) != 0;
    CloseHandle(token);
    if (!read) return false;
    const PSID label = reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid;
    if (!IsValidSid(label) || *GetSidSubAuthorityCount(label) == 0) return false;
    level = *GetSidSubAuthority(label, static_cast<DWORD>(*GetSidSubAuthorityCount(label) - 1));
    return true;
}

}  // namespace

bool runs_above_us(HWND window) {
    if (window == nullptr) return false;
    DWORD process_id = 0;
    if (!GetWindowThreadProcessId(window, &process_id) || process_id == 0) return true;
    if (process_id == GetCurrentProcessId()) return false;
    DWORD ours = 0;
    if (!integrity_of(GetCurrentProcess(), ours)) return true;
    // The right to query limited information is granted for a process of a
    // higher level too; its token may still be closed to this one.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) return true;
    DWORD theirs = 0;
    const bool read = integrity_of(process, theirs);
    CloseHandle(process);
    return !read || theirs > ours;
}

}  // namespace win32
}  // namespace platform
}  // namespace wl
