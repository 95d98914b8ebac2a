#pragma once
// Base of classes whose objects must not be copied (they own threads,
// windows or process-wide state).

namespace wl {

class noncopyable {
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

}  // namespace wl
