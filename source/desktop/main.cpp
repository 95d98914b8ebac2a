// The program entry.
#include <cstdio>
#include <exception>
#include <string>

#include "WLCore/wl_time.h"

namespace {

int run() {
    std::printf("Wendlow v3.4.4.1 (%s)\n", wl::time_to_api_string(wl::current_time()).c_str());
    return 0;
}

int guarded_run() {
    try {
        return run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Wendlow: %s\n", error.what());
        return 1;
    }
}

}  // namespace

#ifdef _WIN32
int wmain(int, wchar_t**) { return guarded_run(); }
#else
int main() { return guarded_run(); }
#endif
