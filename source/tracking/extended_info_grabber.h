#pragma once
// A capture method: one way of reading a browser's current address. The
// factory (extended_info_grabber_factory.h) links the methods of a browser
// into a chain in the order the browser-support table gives; the grabber
// asks each in turn until one answers.

#include <memory>
#include <string>

namespace wl {

class config;

class extended_info_grabber {
public:
    extended_info_grabber(std::string process_name, std::string browser_key, std::string method_id,
                          config& settings);
    virtual ~extended_info_grabber();
    extended_info_grabber(const extended_info_grabber&) = delete;
    extended_info_grabber& operator=(const extended_info_grabber&) = delete;

    // The address this method reads now; empty when it found none.
    virtual std::string get_extended_info() = 0;

    // The application name the chain was made for.
    const std::string& process_name() const { return process_name_; }
    const std::string& browser_key() const { return browser_key_; }
    // The table's "id" of this method ("websocket", "accessibility", ...).
    const std::string& method_id() const { return method_id_; }
    config& settings() const { return settings_; }

    // The method tried after this one; owned, so deleting a method deletes
    // the rest of its chain.
    extended_info_grabber* next() const { return next_.get(); }
    void set_next(std::unique_ptr<extended_info_grabber> next) { next_ = std::move(next); }

private:
    std::string process_name_;
    std::string browser_key_;
    std::string method_id_;
    config& settings_;
    std::unique_ptr<extended_info_grabber> next_;
};

// The chain of every application that is no browser: no method id, no
// address.
class null_extended_info_grabber : public extended_info_grabber {
public:
    explicit null_extended_info_grabber(config& settings);
    std::string get_extended_info() override { return std::string(); }
};

}  // namespace wl
