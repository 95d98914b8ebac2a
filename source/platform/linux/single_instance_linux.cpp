// One client per user: the named mutex is an flock on a lock file of the
// user's own in the runtime folder, and the launch-URI mailbox is POSIX
// shared memory named with the user id and open to that user only. Both are
// checked after opening (owner, kind, rights), so a file or an object that
// another user put there first is refused instead of used.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/last_error.h"
#include "platform/single_instance.h"

namespace wl {
namespace platform {
namespace {

std::string safe_name(const std::string& name) {
    std::string safe;
    for (const char each : name) {
        const bool plain = (each >= 'A' && each <= 'Z') || (each >= 'a' && each <= 'z') || (each >= '0' && each <= '9') ||
                           each == '-' || each == '_' || each == '.';
        safe += plain ? each : '_';
    }
    return safe.empty() ? std::string("_") : safe;
}

// A folder that is the user's own and closed to others.
bool is_private_folder(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
           (status.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is the user's own, else /tmp/wendlow-UID (made
// when missing). 0 on success, else the error.
int runtime_folder(std::string& folder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && is_private_folder(runtime)) {
        folder = runtime;
        return 0;
    }
    folder = "/tmp/wendlow-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    return is_private_folder(folder) ? 0 : EACCES;
}

// An open file or object that is the user's own and not open to others.
bool is_private_object(int descriptor, bool regular_file) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return false;
    if (regular_file && !S_ISREG(status.st_mode)) return false;
    return status.st_uid == getuid() && (status.st_mode & 077) == 0;
}

std::mutex held_mutex;
// The lock files this process holds: kept open until it ends.
std::vector<int>& held_locks() {
    static std::vector<int> locks;
    return locks;
}

class linux_mailbox : public mapped_mailbox {
public:
    linux_mailbox(char* view, std::string name, bool created)
        : mapped_mailbox(view), name_(std::move(name)), created_(created) {}
    ~linux_mailbox() override {
        munmap(view(), size);
        // Windows drops a mapping with its last handle; the first instance's
        // mailbox goes with it here too.
        if (created_) shm_unlink(name_.c_str());
    }
    linux_mailbox(const linux_mailbox&) = delete;
    linux_mailbox& operator=(const linux_mailbox&) = delete;

private:
    std::string name_;
    bool created_;
};

mailbox_result failed(mailbox_step step, int error) {
    mailbox_result result;
    result.failed_step = step;
    result.error = static_cast<std::uint32_t>(error);
    result.error_text = error_code_text(result.error);
    return result;
}

std::string object_name(const std::string& name) {
    return "/wendlow-" + std::to_string(getuid()) + "-" + safe_name(name);
}

mailbox_result map_mailbox(int descriptor, const std::string& shared_name, bool created) {
    void* view = mmap(nullptr, launch_mailbox::size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    const int error = errno;
    close(descriptor);
    if (view == MAP_FAILED) {
        if (created) shm_unlink(shared_name.c_str());
        return failed(mailbox_step::map, error);
    }
    mailbox_result result;
    result.mailbox = std::make_unique<linux_mailbox>(static_cast<char*>(view), shared_name, created);
    return result;
}

class linux_single_instance : public single_instance_service {
public:
    mutex_result take_named_mutex(const std::string& name) override {
        std::string folder;
        if (const int error = runtime_folder(folder)) return mutex_result{true, static_cast<std::uint32_t>(error)};
        const std::string path = folder + "/wendlow-" + safe_name(name) + ".lock";
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0) return mutex_result{true, static_cast<std::uint32_t>(errno)};
        if (!is_private_object(descriptor, true)) {
            close(descriptor);
            return mutex_result{true, EACCES};
        }
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(descriptor);
            return mutex_result{true, static_cast<std::uint32_t>(error)};
        }
        std::lock_guard<std::mutex> lock(held_mutex);
        held_locks().push_back(descriptor);
        return mutex_result{false, 0};
    }

    mailbox_result create_mailbox(const std::string& name) override {
        const std::string shared_name = object_name(name);
        const int descriptor = shm_open(shared_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor < 0) return failed(mailbox_step::create, errno);
        // A left-over mailbox of this user is taken over (and emptied); one
        // that is another user's, or open to others, is not.
        if (!is_private_object(descriptor, false)) {
            close(descriptor);
            return failed(mailbox_step::create, EACCES);
        }
        if (ftruncate(descriptor, 0) != 0 || ftruncate(descriptor, launch_mailbox::size) != 0) {
            const int error = errno;
            close(descriptor);
            return failed(mailbox_step::create, error);
        }
        return map_mailbox(descriptor, shared_name, true);
    }

    mailbox_result open_mailbox(const std::string& name) override {
        const std::string shared_name = object_name(name);
        const int descriptor = shm_open(shared_name.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (descriptor < 0) return failed(mailbox_step::open, errno);
        struct stat status {};
        // A shorter object would fault on access past its end.
        if (!is_private_object(descriptor, false) || fstat(descriptor, &status) != 0 ||
            status.st_size != static_cast<off_t>(launch_mailbox::size)) {
            close(descriptor);
            return failed(mailbox_step::open, EACCES);
        }
        return map_mailbox(descriptor, shared_name, false);
    }
};

}  // namespace

single_instance_service& system_single_instance() {
    static linux_single_instance instance;
    return instance;
}

}  // namespace platform
}  // namespace wl
