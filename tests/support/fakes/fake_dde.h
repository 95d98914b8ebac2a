#pragma once
// DDE servers for tests: each answers one service and topic with the items
// it holds.
//
//     wl::tests::installed<wl::tests::fake_dde> dde;
//     dde.add_server("opera", "WWW_GetWindowInfo", {{"sURL", "\"https://example.com/\",\"Example\""}});
//
// The test reads back the requests made and whether every conversation and
// client instance was closed.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dde.h"
#include "platform/unicode.h"

namespace wl {
namespace tests {

struct dde_request_made {
    std::string service;
    std::string topic;
    std::string item;
    std::chrono::milliseconds timeout{0};
    std::size_t limit = 0;
};

// What a test sets and reads back.
class dde_driver {
public:
    virtual ~dde_driver() = default;
    // An item that is not listed gets no data.
    virtual void add_server(const std::string& service, const std::string& topic,
                            const std::map<std::string, std::string>& items) = 0;
    // Starting a client fails with this code (0: it starts).
    virtual void set_start_error(std::uint32_t error) = 0;
    virtual std::vector<dde_request_made> requests() const = 0;
    virtual int open_clients() const = 0;
    virtual int open_conversations() const = 0;
};

class fake_dde : public platform::dde_service, public dde_driver {
public:
    using service = platform::dde_service;

    std::unique_ptr<platform::dde_client> start_client(std::uint32_t& error) override {
        std::lock_guard<std::mutex> guard(lock_);
        error = start_error_;
        if (start_error_) return nullptr;
        ++clients_;
        return std::make_unique<client>(*this);
    }

    void add_server(const std::string& service_name, const std::string& topic,
                    const std::map<std::string, std::string>& items) override {
        std::lock_guard<std::mutex> guard(lock_);
        servers_[{service_name, topic}] = items;
    }
    void set_start_error(std::uint32_t error) override {
        std::lock_guard<std::mutex> guard(lock_);
        start_error_ = error;
    }
    std::vector<dde_request_made> requests() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }
    int open_clients() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return clients_;
    }
    int open_conversations() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return conversations_;
    }

private:
    using server_key = std::pair<std::string, std::string>;

    class conversation : public platform::dde_conversation {
    public:
        conversation(fake_dde& dde, server_key key) : dde_(dde), key_(std::move(key)) {}
        ~conversation() override {
            std::lock_guard<std::mutex> guard(dde_.lock_);
            --dde_.conversations_;
        }
        bool request(const std::string& item, std::chrono::milliseconds timeout, std::size_t limit,
                     std::string& data) override {
            std::lock_guard<std::mutex> guard(dde_.lock_);
            dde_.requests_.push_back({key_.first, key_.second, item, timeout, limit});
            const std::map<std::string, std::string>& items = dde_.servers_[key_];
            const auto found = items.find(item);
            if (found == items.end()) return false;
            // At most limit characters (UTF-16 units), as the system gives them.
            wide_string units = platform::unicode::utf8_to_utf16(found->second);
            if (units.size() > limit) units.resize(limit);
            data = platform::unicode::utf8_from_utf16(units);
            return true;
        }

    private:
        fake_dde& dde_;
        server_key key_;
    };

    class client : public platform::dde_client {
    public:
        explicit client(fake_dde& dde) : dde_(dde) {}
        ~client() override {
            std::lock_guard<std::mutex> guard(dde_.lock_);
            --dde_.clients_;
        }
        std::unique_ptr<platform::dde_conversation> connect(const std::string& service_name,
                                                            const std::string& topic) override {
            std::lock_guard<std::mutex> guard(dde_.lock_);
            const server_key key{service_name, topic};
            if (!dde_.servers_.count(key)) return nullptr;
            ++dde_.conversations_;
            return std::make_unique<conversation>(dde_, key);
        }

    private:
        fake_dde& dde_;
    };

    mutable std::mutex lock_;
    std::map<server_key, std::map<std::string, std::string>> servers_;
    std::uint32_t start_error_ = 0;
    std::vector<dde_request_made> requests_;
    int clients_ = 0;
    int conversations_ = 0;
};

}  // namespace tests
}  // namespace wl
