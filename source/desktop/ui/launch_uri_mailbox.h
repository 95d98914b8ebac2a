#pragma once
// One client per user session, and the hand-over of launch URIs to it.
//
// The first instance holds the named mutex "WendlowMutex" until it ends and
// keeps the launch-URI mailbox "WendFile" (2048 bytes of shared memory, one
// NUL-terminated URI of at most 2047 bytes) from its start to its end. A
// second start, typically the system opening a "wendlow://" link, finds the
// mutex taken, writes its first launch URI into the mailbox and ends; the
// first instance's UI loop reads the mailbox about once a second and hands
// what it finds to handle_wendlow_uri.
//
// The mutex answer and the mailbox are process-wide, over the platform's
// single-instance service (platform/single_instance.h). Everything here
// runs on the main thread, which is the UI thread.
//
// How the program entry uses it:
//     if (forward_launch_uri(argc, argv)) return 0;           // handed over
//     if (another_instance_running()) { log ...; return 0; }
//     create_launch_uri_mailbox();
//     ... the UI loop calls read_launch_uri_mailbox() every launch_uri_mailbox_interval ...
//     close_launch_uri_mailbox();

#include <chrono>
#include <string>

namespace wl {

// How often a UI loop reads the mailbox.
constexpr std::chrono::milliseconds launch_uri_mailbox_interval{1000};

// "WendlowMutex" and "WendFile" (test builds may give them a suffix, below).
std::string single_instance_mutex_name();
std::string launch_uri_mailbox_name();

// Goes through the arguments in order, the program path included, and
// looks only at those that begin with "wendlow://". At the first one it
// takes the mutex. When another instance holds it, that URI is written into
// the other's mailbox (one longer than 2047 bytes is refused with a log
// line, never cut) and true comes back: the caller ends. Otherwise each
// launch URI is handled at once (handle_wendlow_uri), in order, and false
// comes back. Without a launch URI the mutex is not taken here.
bool forward_launch_uri(int argc, const char* const* argv);

// True when another instance runs: takes the mutex unless forward_launch_uri
// already did in this process, whose answer then stands. A mutex that
// cannot be made counts as another instance.
bool another_instance_running();

// The first instance makes and maps its mailbox; a failure is logged and
// the client runs without one.
void create_launch_uri_mailbox();
// A second start opens the first's mailbox; a failure is logged.
void open_launch_uri_mailbox();
// Unmaps and closes the mailbox when open; safe at any time.
void close_launch_uri_mailbox();

// One read of the mailbox by the UI loop: the text up to its first NUL;
// when there is one, the mailbox is emptied (all 2048 bytes zero), the URI
// logged without its token and handed to handle_wendlow_uri. True when a
// URI was found. Never throws: a failure in the handling is dropped and the
// loop goes on.
bool read_launch_uri_mailbox();

#if defined(WENDLOW_TEST_SEAMS)
namespace tests {
// Appended to both names, so that test runs of the real program side by
// side never meet each other or a real client (empty: the names as they are).
void set_instance_name_suffix(const std::string& suffix);
// Forgets the mutex answer and closes the mailbox, as a new process starts.
void forget_single_instance_state();
}  // namespace tests
#endif

}  // namespace wl
