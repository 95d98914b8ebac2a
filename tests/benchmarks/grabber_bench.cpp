// The instructions of the grabber's questions, for scripts/bench-grabber.sh,
// which runs each mode under callgrind with instrumentation off at the start:
// only the measured loop is counted.
//
//   grabber_bench window TITLE   shows a window titled TITLE until killed
//   grabber_bench scan N         N scans' questions (process id and title)
//   grabber_bench record N       N new records' questions
//   grabber_bench bare N         N bare Xlib reads of the active window's
//                                id, pid and title plus one readlink
//
// Every mode but window prints what it read, so the script can tell that a
// real window was in front.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "WLCore/config.h"
#include "support/config_guard.h"
#include "tracking/grabber.h"
#include "tracking/windows_grabber.h"

namespace {

int show_window(const char* title) {
    alarm(900);  // never outlives a forgotten run
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 1, 0, WhitePixel(display, 0));
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
    XStoreName(display, window, title);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    for (;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}

struct bare_reader {
    Display* display = XOpenDisplay(nullptr);
    Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    Atom pid = XInternAtom(display, "_NET_WM_PID", False);
    Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);

    unsigned char* property(Window window, Atom which, Atom type, long length) {
        Atom actual = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, which, 0, length, False, type, &actual, &format, &items, &after,
                               &data) != Success) {
            return nullptr;
        }
        return data;
    }

    std::string read(unsigned long& process_id, std::string& path) {
        std::string title;
        unsigned char* data = property(DefaultRootWindow(display), active, XA_WINDOW, 1);
        if (!data) return title;
        const Window window = *reinterpret_cast<Window*>(data);
        XFree(data);
        if ((data = property(window, pid, XA_CARDINAL, 1))) {
            process_id = *reinterpret_cast<unsigned long*>(data);
            XFree(data);
        }
        if ((data = property(window, name, utf8, 16384))) {
            title = reinterpret_cast<char*>(data);
            XFree(data);
        }
        char link[32];
        std::snprintf(link, sizeof link, "/proc/%lu/exe", process_id);
        char buffer[4096];
        const ssize_t length = readlink(link, buffer, sizeof buffer);
        path.assign(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
        return title;
    }
};

int bare(int rounds) {
    bare_reader reader;
    if (!reader.display) return 1;
    unsigned long process_id = 0;
    std::string path;
    std::string title = reader.read(process_id, path);
    CALLGRIND_START_INSTRUMENTATION;
    for (int round = 0; round < rounds; ++round) title = reader.read(process_id, path);
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("pid=%lu path=%s title=%s\n", process_id, path.c_str(), title.c_str());
    return 0;
}

// The questions of one scan: has the process or the title changed.
void one_scan(wl::grabber& grabber, std::string& process_id, std::string& title) {
    wl::grabber::scan_snapshot scan(grabber);
    process_id = grabber.active_process_id();
    title = grabber.active_window_title();
}

// The questions of a scan that starts a record.
void one_record(wl::grabber& grabber, std::string& process_id, std::string& title) {
    wl::grabber::scan_snapshot scan(grabber);
    process_id = grabber.active_process_id();
    title = grabber.active_window_title();
    const std::string name = grabber.active_process_name();
    wl::publish_application_name(name.substr(0, name.rfind('.')));
    title = grabber.active_window_title();
    grabber.get_file_version();
    grabber.computer_name();
    grabber.user_name();
    grabber.get_extended_info();
}

int client(int rounds, bool records) {
    wl::tests::config_guard guard;
    wl::windows_grabber grabber(guard.settings());
    std::string process_id;
    std::string title;
    records ? one_record(grabber, process_id, title) : one_scan(grabber, process_id, title);
    CALLGRIND_START_INSTRUMENTATION;
    for (int round = 0; round < rounds; ++round) {
        records ? one_record(grabber, process_id, title) : one_scan(grabber, process_id, title);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("pid=%s name=%s title=%s\n", process_id.c_str(), grabber.active_process_name().c_str(),
                title.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: grabber_bench window TITLE | scan N | record N | bare N\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "window") return show_window(argv[2]);
    const int rounds = std::atoi(argv[2]);
    if (mode == "scan") return client(rounds, false);
    if (mode == "record") return client(rounds, true);
    if (mode == "bare") return bare(rounds);
    return 2;
}
