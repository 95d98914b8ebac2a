#pragma once
// One client per user session: a named mutex that the first instance takes
// and keeps until it ends, and the launch-URI mailbox, a small shared memory
// through which a second start hands its launch URI to the running instance.
//
// On Windows: CreateMutexW with initial ownership, and a 2048-byte file
// mapping on the paging file (CreateFileMappingW / OpenFileMappingW /
// MapViewOfFile), both named without a prefix, so they live in the user's
// session namespace, with the default security (only the session's user).
// On Linux: an flock on a lock file of the user's own in the runtime folder
// ($XDG_RUNTIME_DIR, else a folder /tmp/wendlow-UID of the user's own), and
// POSIX shared memory named with the user id, created with rights 0600; a
// lock file or a mailbox owned by another user, or open to others, is
// refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/service_slot.h"

namespace wl {
namespace platform {

// What taking the named mutex found.
struct mutex_result {
    // Another process holds (or made) the mutex; a mutex that could not be
    // made counts the same, since then this process cannot tell.
    bool another_instance = false;
    // The system's error code right after the call (Windows: 183 for "already
    // exists"; Linux: errno, EWOULDBLOCK when another process holds the lock).
    std::uint32_t error = 0;
};

// A mapped mailbox. Its destructor unmaps the view and closes the handle;
// on Linux the instance that created it also removes its name.
class launch_mailbox {
public:
    static constexpr std::size_t size = 2048;
    static constexpr std::size_t max_text = size - 1;

    virtual ~launch_mailbox() = default;
    // The bytes up to the first NUL (all 2048 when there is none). When they
    // are not empty, all 2048 bytes are set to zero before this returns, so
    // a URI is taken once.
    virtual std::string take() = 0;
    // Copies the text and one NUL to the start. A text of more than 2047
    // bytes is refused: nothing is written and false comes back.
    virtual bool write(const std::string& text) = 0;
};

// A mailbox over a view of its 2048 bytes (shared memory, mapped by a back
// end that unmaps it in its destructor).
class mapped_mailbox : public launch_mailbox {
public:
    explicit mapped_mailbox(char* view) : view_(view) {}
    std::string take() override;
    bool write(const std::string& text) override;

protected:
    char* view() const { return view_; }

private:
    char* view_;
};

// Which call of creating or opening a mailbox failed.
enum class mailbox_step { none, create, open, map };

struct mailbox_result {
    std::unique_ptr<launch_mailbox> mailbox;  // null on failure
    mailbox_step failed_step = mailbox_step::none;
    std::uint32_t error = 0;  // the system's error code of the failed call
    std::string error_text;   // its text, as GetLastErrorAsString gives it
};

class single_instance_service {
public:
    virtual ~single_instance_service() = default;
    // Makes (or opens) the named mutex with initial ownership and keeps it
    // until the process ends. A second call in the same process finds the
    // first one's mutex, as another process would.
    virtual mutex_result take_named_mutex(const std::string& name) = 0;
    // Makes the named mailbox of 2048 zero bytes (the first instance).
    virtual mailbox_result create_mailbox(const std::string& name) = 0;
    // Opens the existing named mailbox (a second start).
    virtual mailbox_result open_mailbox(const std::string& name) = 0;
};

inline single_instance_service& current_single_instance() { return service_slot<single_instance_service>::current(); }

// The text of a mailbox's bytes: up to the first NUL of `bytes`, at most
// `count` bytes.
std::string mailbox_text(const char* bytes, std::size_t count);

}  // namespace platform
}  // namespace wl
