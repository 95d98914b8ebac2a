// The X11 back end of the foreground-window service against a real X
// server: an Xvfb of the test's own (whatever DISPLAY says), windows the
// test creates and properties it sets as a window manager would.
#ifndef _WIN32

// GoogleTest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/foreground_window.h"
#include "platform/idle.h"

namespace {

using namespace wl::platform;

// An Xvfb on a free display number, stopped at the end.
class private_x_server {
public:
    private_x_server() {
        int pipe_ends[2];
        if (pipe(pipe_ends) != 0) return;
        process_ = fork();
        if (process_ == 0) {
            close(pipe_ends[0]);
            const std::string fd = std::to_string(pipe_ends[1]);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_ends[1]);
        std::string number;
        pollfd wait_for{pipe_ends[0], POLLIN, 0};
        // Xvfb writes its display number once it accepts connections.
        for (int rounds = 0; rounds < 100 && number.find('\n') == std::string::npos; ++rounds) {
            if (poll(&wait_for, 1, 100) <= 0) continue;
            char buffer[16];
            const ssize_t count = read(pipe_ends[0], buffer, sizeof buffer);
            if (count <= 0) break;
            number.append(buffer, static_cast<std::size_t>(count));
        }
        close(pipe_ends[0]);
        if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~private_x_server() { stop(); }

    void stop() {
        if (process_ <= 0) return;
        kill(process_, SIGTERM);
        int status = 0;
        for (int rounds = 0; rounds < 100; ++rounds) {
            if (waitpid(process_, &status, WNOHANG) == process_) {
                process_ = -1;
                return;
            }
            poll(nullptr, 0, 50);
        }
        kill(process_, SIGKILL);
        waitpid(process_, &status, 0);
        process_ = -1;
    }

    const std::string& name() const { return name_; }

private:
    pid_t process_ = -1;
    std::string name_;
};

class ForegroundWindowX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (server_.name().empty()) GTEST_SKIP() << "Xvfb did not start";
        const char* old = std::getenv("DISPLAY");
        if (old) old_display_ = old;
        had_display_ = old != nullptr;
        setenv("DISPLAY", server_.name().c_str(), 1);
        display_ = XOpenDisplay(server_.name().c_str());
        ASSERT_NE(display_, nullptr);
        root_ = DefaultRootWindow(display_);
        service().grabber_started();
    }

    void TearDown() override {
        if (server_.name().empty()) return;
        service().grabber_ended();
        if (display_) XCloseDisplay(display_);
        if (had_display_) {
            setenv("DISPLAY", old_display_.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }

    static foreground_window_service& service() { return service_slot<foreground_window_service>::system(); }

    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    Window create_window() {
        const Window window = XCreateSimpleWindow(display_, root_, 0, 0, 40, 30, 0, 0, 0);
        return window;
    }

    void set_pid(Window window, unsigned long pid) {
        XChangeProperty(display_, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
    }

    void set_utf8_name(Window window, const std::string& title) {
        XChangeProperty(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    }

    void set_wm_name(Window window, Atom type, const std::string& bytes) {
        XChangeProperty(display_, window, XA_WM_NAME, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    }

    void set_modal_owner(Window dialog, Window owner) {
        XSetTransientForHint(display_, dialog, owner);
        Atom modal = atom("_NET_WM_STATE_MODAL");
        XChangeProperty(display_, dialog, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&modal), 1);
    }

    void make_active(Window window) {
        XChangeProperty(display_, root_, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&window), 1);
        XSync(display_, False);
    }

    private_x_server server_;
    Display* display_ = nullptr;
    Window root_ = None;
    std::string old_display_;
    bool had_display_ = false;
};

std::string own_executable() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

TEST_F(ForegroundWindowX11Test, ReadsTheActiveWindowItsProcessAndATitleWithEqualsSigns) {
    const Window window = create_window();
    set_pid(window, static_cast<unsigned long>(getpid()));
    set_utf8_name(window, "a=b == c \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC");
    make_active(window);

    const foreground_sample sample = service().sample();
    EXPECT_EQ(sample.process_id, static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(sample.window_title, "a=b == c \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(sample.process_path, own_executable());
    // The whole base name, longer than the 15 bytes /proc/PID/comm keeps.
    const std::string path = own_executable();
    EXPECT_EQ(sample.process_name, path.substr(path.find_last_of('/') + 1));
    EXPECT_TRUE(sample.notes.empty());
}

TEST_F(ForegroundWindowX11Test, OlderTitleEncodingsComeThroughIntact) {
    const Window window = create_window();
    set_pid(window, static_cast<unsigned long>(getpid()));
    make_active(window);

    // Latin-1 in a STRING property.
    set_wm_name(window, XA_STRING, "Caf\xE9 = cr\xE8me");
    XSync(display_, False);
    EXPECT_EQ(service().sample().window_title, "Caf\xC3\xA9 = cr\xC3\xA8me");

    // COMPOUND_TEXT: Latin-1 with a Cyrillic part in its own character set.
    const std::string compound = std::string("Caf\xE9 = ") + "\x1B-L" + "\xBC\xD8\xE0";
    set_wm_name(window, atom("COMPOUND_TEXT"), compound);
    XSync(display_, False);
    EXPECT_EQ(service().sample().window_title, "Caf\xC3\xA9 = \xD0\x9C\xD0\xB8\xD1\x80");

    // _NET_WM_NAME wins over WM_NAME.
    set_utf8_name(window, "new = title");
    XSync(display_, False);
    EXPECT_EQ(service().sample().window_title, "new = title");
}

TEST_F(ForegroundWindowX11Test, WithoutAWindowManagerTheInputFocusIsInFront) {
    const Window window = create_window();
    set_pid(window, static_cast<unsigned long>(getpid()));
    set_utf8_name(window, "focused");
    XSelectInput(display_, window, StructureNotifyMask);
    XMapWindow(display_, window);
    XEvent event;
    for (int rounds = 0; rounds < 100; ++rounds) {
        if (XCheckTypedWindowEvent(display_, window, MapNotify, &event)) break;
        poll(nullptr, 0, 20);
    }
    // A child of the window has the focus; its top level names the process.
    const Window child = XCreateSimpleWindow(display_, window, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display_, child);
    XSync(display_, False);
    XSetInputFocus(display_, child, RevertToParent, CurrentTime);
    XSync(display_, False);

    const foreground_sample sample = service().sample();
    EXPECT_EQ(sample.process_id, static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(sample.window_title, "focused");
}

TEST_F(ForegroundWindowX11Test, AModalDialogShowsItsOwnersTitleUnlessTheOwnerHasNone) {
    const Window owner = create_window();
    set_utf8_name(owner, "Report");
    const Window dialog = create_window();
    set_pid(dialog, static_cast<unsigned long>(getpid()));
    set_utf8_name(dialog, "Save as");
    XSetTransientForHint(display_, dialog, owner);
    Atom modal = atom("_NET_WM_STATE_MODAL");
    XChangeProperty(display_, dialog, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&modal), 1);
    make_active(dialog);
    EXPECT_EQ(service().sample().window_title, "Report");

    XDeleteProperty(display_, owner, atom("_NET_WM_NAME"));
    XSync(display_, False);
    EXPECT_EQ(service().sample().window_title, "Save as");

    // A transient window that is not modal keeps its own title.
    set_utf8_name(owner, "Report");
    XDeleteProperty(display_, dialog, atom("_NET_WM_STATE"));
    XSync(display_, False);
    EXPECT_EQ(service().sample().window_title, "Save as");
}

TEST_F(ForegroundWindowX11Test, ChangesToTheWindowInFrontAreSeenWithoutAFocusChange) {
    const Window owner = create_window();
    set_utf8_name(owner, "Report");
    const Window window = create_window();
    set_pid(window, 4242);
    set_utf8_name(window, "first");
    make_active(window);
    ASSERT_EQ(service().sample().window_title, "first");

    // Each change lands between two samples of the same window in front.
    const struct {
        const char* change;
        std::function<void()> apply;
        std::uint32_t process_id;
        std::string title;
    } steps[] = {
        {"its title", [&] { set_utf8_name(window, "second"); }, 4242, "second"},
        {"its process", [&] { set_pid(window, 4343); }, 4343, "second"},
        {"its old-style title under its new-style one", [&] { set_wm_name(window, XA_STRING, "behind"); }, 4343,
         "second"},
        {"its new-style title goes", [&] { XDeleteProperty(display_, window, atom("_NET_WM_NAME")); }, 4343, "behind"},
        {"its old-style title alone", [&] { set_wm_name(window, XA_STRING, "third"); }, 4343, "third"},
        {"it becomes a modal dialog", [&] { set_modal_owner(window, owner); }, 4343, "Report"},
        {"its owner's title", [&] { set_utf8_name(owner, "Report 2"); }, 4343, "Report 2"},
        {"its owner loses its title", [&] { XDeleteProperty(display_, owner, atom("_NET_WM_NAME")); }, 4343, "third"},
        {"its owner gets one again", [&] { set_utf8_name(owner, "Report 3"); }, 4343, "Report 3"},
        {"it is modal no more", [&] { XDeleteProperty(display_, window, atom("_NET_WM_STATE")); }, 4343, "third"},
        {"its process id goes", [&] { XDeleteProperty(display_, window, atom("_NET_WM_PID")); }, 0, "third"},
    };
    for (const auto& step : steps) {
        step.apply();
        XSync(display_, False);
        const foreground_sample sample = service().sample();
        EXPECT_EQ(sample.process_id, step.process_id) << step.change;
        EXPECT_EQ(sample.window_title, step.title) << step.change;
    }
}

TEST_F(ForegroundWindowX11Test, AWindowBackInFrontShowsWhatChangedMeanwhile) {
    const Window first = create_window();
    set_pid(first, 101);
    set_utf8_name(first, "first");
    const Window second = create_window();
    set_pid(second, 202);
    set_utf8_name(second, "second");
    make_active(first);
    ASSERT_EQ(service().sample().window_title, "first");
    make_active(second);
    ASSERT_EQ(service().sample().window_title, "second");

    set_utf8_name(first, "first, renamed behind");
    XSync(display_, False);
    EXPECT_EQ(service().sample().window_title, "second");
    make_active(first);
    const foreground_sample back = service().sample();
    EXPECT_EQ(back.window_title, "first, renamed behind");
    EXPECT_EQ(back.process_id, 101u);
}

TEST_F(ForegroundWindowX11Test, AWindowClosedWhileInFrontReadsAsNothing) {
    // No window manager here: the active window stays named after it closed.
    const Window window = create_window();
    set_pid(window, static_cast<unsigned long>(getpid()));
    set_utf8_name(window, "open");
    make_active(window);
    ASSERT_EQ(service().sample().window_title, "open");
    ASSERT_EQ(service().sample().window_title, "open");

    XDestroyWindow(display_, window);
    XSync(display_, False);
    ::testing::internal::CaptureStderr();
    const foreground_sample closed = service().sample();
    const foreground_sample again = service().sample();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(closed.process_id, 0u);
    EXPECT_EQ(closed.window_title, "");
    EXPECT_EQ(again.process_id, 0u);
    EXPECT_EQ(again.window_title, "");
}

TEST_F(ForegroundWindowX11Test, AWindowThatClosedReadsAsNothingAndTheNextSampleWorks) {
    const Window gone = create_window();
    set_pid(gone, static_cast<unsigned long>(getpid()));
    set_utf8_name(gone, "gone");
    make_active(gone);
    XDestroyWindow(display_, gone);
    XSync(display_, False);

    ::testing::internal::CaptureStderr();
    const foreground_sample sample = service().sample();
    const std::string noise = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sample.window_title, "");
    EXPECT_EQ(sample.process_id, 0u);
    EXPECT_EQ(noise, "");

    const Window window = create_window();
    set_pid(window, static_cast<unsigned long>(getpid()));
    set_utf8_name(window, "next");
    make_active(window);
    EXPECT_EQ(service().sample().window_title, "next");
}

TEST_F(ForegroundWindowX11Test, AServerThatWentAwayReadsAsNothingInFront) {
    const Window window = create_window();
    set_pid(window, static_cast<unsigned long>(getpid()));
    set_utf8_name(window, "before");
    make_active(window);
    ASSERT_EQ(service().sample().window_title, "before");

    std::uint32_t tick = 0;
    const bool idle_known = system_last_input_tick(tick);

    XCloseDisplay(display_);
    display_ = nullptr;
    server_.stop();
    ::testing::internal::CaptureStderr();
    const foreground_sample first = service().sample();
    const foreground_sample second = service().sample();
    // The idle query shares the connection: it, too, reads "no answer" and
    // does not end the process.
    const bool idle_after = system_last_input_tick(tick);
    const std::string noise = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.process_id, 0u);
    EXPECT_EQ(first.window_title, "");
    EXPECT_EQ(second.process_id, 0u);
    EXPECT_TRUE(idle_known) << "Xvfb has the screen-saver extension";
    EXPECT_FALSE(idle_after);
    EXPECT_EQ(noise, "");
}

TEST_F(ForegroundWindowX11Test, IdentityComesFromTheSystem) {
    EXPECT_FALSE(service().user_name().text.empty());
    EXPECT_FALSE(service().computer_name().empty());
    EXPECT_EQ(service().computer_name().find('.'), std::string::npos);
    EXPECT_FALSE(service().machine(machine_fact::system_type).text.empty());
    EXPECT_EQ(service().product_version(own_executable()), "");
    EXPECT_EQ(service().process_by_query(static_cast<std::uint32_t>(getpid()), true).text, own_executable());
}

}  // namespace

#endif  // _WIN32
