// The instructions of the grabber's questions, for scripts/bench-grabber.sh,
// which runs each mode under callgrind with instrumentation off at the start:
// only the measured loop is counted.
//
//   grabber_bench window TITLE   shows a window titled TITLE until killed
//   grabber_bench scan N         N scans' questions (process id and title)
//   grabber_bench title N        the same after each change of the title of
//                                the window in front (the change itself, made
//                                on a connection of its own, is not counted)
//   grabber_bench record N       N new records' questions
//   grabber_bench bare N         N bare Xlib reads of the active window's
//                                id, pid and title plus one readlink
//   grabber_bench trips N        no instructions: the writes to the X server
//                                (each round trip starts with one) of N whole
//                                scans' X traffic, the idle query included,
//                                with the same window and after title changes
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
#include <fstream>
#include <string>

#include "WLCore/config.h"
#include "WLCore/windows_system.h"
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

// Renames the window in front on a connection of its own, as its program
// would, and waits until the server has done it (and so has sent the event).
class title_changer {
public:
    title_changer() {
        if (!reader_.display) return;
        unsigned char* data = reader_.property(DefaultRootWindow(reader_.display), reader_.active, XA_WINDOW, 1);
        if (data) {
            window_ = *reinterpret_cast<const Window*>(data);
            XFree(data);
        }
    }
    ~title_changer() {
        if (reader_.display) XCloseDisplay(reader_.display);
    }
    bool usable() const { return reader_.display && window_ != None; }

    std::string rename(int round) {
        const std::string title = "Benchmark window, renamed " + std::to_string(round);
        XChangeProperty(reader_.display, window_, reader_.name, reader_.utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XSync(reader_.display, False);
        return title;
    }

private:
    bare_reader reader_;
    Window window_ = None;
};

int client(const std::string& mode, int rounds) {
    wl::tests::config_guard guard;
    wl::windows_grabber grabber(guard.settings());
    std::string process_id;
    std::string title;
    const bool records = mode == "record";
    records ? one_record(grabber, process_id, title) : one_scan(grabber, process_id, title);
    title_changer changer;
    if (mode == "title" && !changer.usable()) return 1;
    int mismatches = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (int round = 0; round < rounds; ++round) {
        if (mode == "title") {
            CALLGRIND_TOGGLE_COLLECT;
            const std::string expected = changer.rename(round);
            CALLGRIND_TOGGLE_COLLECT;
            one_scan(grabber, process_id, title);
            if (title != expected) ++mismatches;
        } else {
            records ? one_record(grabber, process_id, title) : one_scan(grabber, process_id, title);
        }
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("pid=%s name=%s title=%s mismatches=%d\n", process_id.c_str(), grabber.active_process_name().c_str(),
                title.c_str(), mismatches);
    return 0;
}

// The process's write calls so far (each write to the X server is one).
long write_calls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long value = 0;
    while (io >> key >> value) {
        if (key == "syscw:") return value;
    }
    return -1;
}

// The writes of N whole scans' X traffic: the idle query and the questions,
// the same window again and after title changes (the changes' own writes
// left out).
int trips(int rounds) {
    wl::tests::config_guard guard;
    wl::windows_grabber grabber(guard.settings());
    std::string process_id;
    std::string title;
    wl::windows_system::get_idle_seconds();
    one_scan(grabber, process_id, title);
    title_changer changer;
    if (!changer.usable()) return 1;

    long same = 0;
    long renamed = 0;
    long idle_only = 0;
    for (int round = 0; round < rounds; ++round) {
        long before = write_calls();
        wl::windows_system::get_idle_seconds();
        idle_only += write_calls() - before;
        before = write_calls();
        wl::windows_system::get_idle_seconds();
        one_scan(grabber, process_id, title);
        same += write_calls() - before;

        changer.rename(round);
        before = write_calls();
        wl::windows_system::get_idle_seconds();
        one_scan(grabber, process_id, title);
        renamed += write_calls() - before;
    }
    std::printf("idle=%.2f same=%.2f renamed=%.2f title=%s\n", static_cast<double>(idle_only) / rounds,
                static_cast<double>(same) / rounds, static_cast<double>(renamed) / rounds, title.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: grabber_bench window TITLE | scan N | title N | record N | bare N | trips N\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "window") return show_window(argv[2]);
    const int rounds = std::atoi(argv[2]);
    if (mode == "scan" || mode == "title" || mode == "record") return client(mode, rounds);
    if (mode == "bare") return bare(rounds);
    if (mode == "trips") return trips(rounds);
    return 2;
}
