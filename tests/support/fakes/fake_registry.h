#pragma once
// The registry for tests: text values that a test sets per hive, view, key
// and name; everything else is an absent key.
//
//     wl::tests::installed<wl::tests::fake_registry> registry;
//     registry.set_text(hive, view, key, name, u"C:\\Program Files\\Wendlow");

#include <map>
#include <mutex>
#include <tuple>

#include "platform/registry.h"

namespace wl {
namespace tests {

class fake_registry : public platform::registry_service {
public:
    using service = platform::registry_service;

    platform::registry_text read_text(platform::registry_hive hive, platform::registry_view view,
                                      const wide_string& key, const wide_string& name,
                                      std::size_t buffer_bytes) override {
        std::lock_guard<std::mutex> lock(mutex_);
        platform::registry_text answer;
        if (keys_.count(std::make_tuple(hive, view, key)) == 0) return answer;
        answer.result = platform::registry_text::outcome::not_text;
        const auto found = values_.find(std::make_tuple(hive, view, key, name));
        if (found == values_.end() || !found->second.is_text) return answer;
        // Like the system: a text that does not fit the buffer is not read.
        if ((found->second.text.size() + 1) * sizeof(wide_char) > buffer_bytes) return answer;
        answer.result = platform::registry_text::outcome::text;
        answer.value = found->second.text;
        return answer;
    }

    // Driver: a plain text value (its key exists from then on).
    void set_text(platform::registry_hive hive, platform::registry_view view, const wide_string& key,
                  const wide_string& name, const wide_string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        keys_[std::make_tuple(hive, view, key)] = true;
        values_[std::make_tuple(hive, view, key, name)] = value{true, text};
    }
    // Driver: a value of another type than plain text.
    void set_other_value(platform::registry_hive hive, platform::registry_view view, const wide_string& key,
                         const wide_string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        keys_[std::make_tuple(hive, view, key)] = true;
        values_[std::make_tuple(hive, view, key, name)] = value{false, wide_string()};
    }
    // Driver: a key without the value.
    void add_key(platform::registry_hive hive, platform::registry_view view, const wide_string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        keys_[std::make_tuple(hive, view, key)] = true;
    }

private:
    struct value {
        bool is_text = false;
        wide_string text;
    };
    std::mutex mutex_;
    std::map<std::tuple<platform::registry_hive, platform::registry_view, wide_string>, bool> keys_;
    std::map<std::tuple<platform::registry_hive, platform::registry_view, wide_string, wide_string>, value> values_;
};

}  // namespace tests
}  // namespace wl
