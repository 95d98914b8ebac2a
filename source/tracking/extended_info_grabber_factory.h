#pragma once
// Turns a browser's entry of the browser-support table into its chain of
// capture methods and keeps the chains of the 10 processes seen last
// (oldest inserted out first), keyed "process id:application name". The
// processes that got no chain (every application that is no browser) are
// kept too, so that the table is looked up once per process. A replaced
// table empties both at the next request. Used on the scanning thread only;
// holds no lock.

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tracking/extended_info_grabber.h"

namespace wl {

class DynamicStructure;

class extended_info_grabber_factory {
public:
    static constexpr std::size_t cache_capacity = 10;
    // Processes without a chain that are remembered (oldest out first).
    static constexpr std::size_t miss_capacity = 64;

    explicit extended_info_grabber_factory(config& settings);
    virtual ~extended_info_grabber_factory();
    extended_info_grabber_factory(const extended_info_grabber_factory&) = delete;
    extended_info_grabber_factory& operator=(const extended_info_grabber_factory&) = delete;

    // A new capture method for one entry of a browser's "paths", or none
    // when this platform cannot make it or the entry is malformed.
    virtual std::unique_ptr<extended_info_grabber> extended_info_grabber_for_path_dynstr(
        const std::string& process_name, const std::string& browser_key, const std::string& method_id,
        const DynamicStructure& entry) = 0;
    // The table's member for an application name: the name itself.
    virtual std::string browser_key_for(const std::string& application_name) { return application_name; }

    // The head of the chain for a process (owned here, valid until the next
    // call); the null grabber when the application has no usable entry.
    extended_info_grabber& get_extended_info_grabber(const std::string& process_id,
                                                     const std::string& application_name);
    // The cached head for a key, else the null grabber.
    extended_info_grabber& fetch(const std::string& key);

    extended_info_grabber& null_grabber() { return null_grabber_; }
    config& settings() const { return settings_; }

private:
    void insert(const std::string& key, std::unique_ptr<extended_info_grabber> chain);
    // Builds the chain of a key that is in neither cache; nullptr for none.
    std::unique_ptr<extended_info_grabber> build_chain(const std::string& application_name);
    void remember_miss(const std::string& key);
    void empty_cache();

    config& settings_;
    null_extended_info_grabber null_grabber_;
    std::map<std::string, std::unique_ptr<extended_info_grabber>> cache_;
    std::deque<std::string> insertion_order_;
    std::set<std::string> misses_;
    std::deque<std::string> miss_order_;
};

class windows_extended_info_grabber_factory : public extended_info_grabber_factory {
public:
    explicit windows_extended_info_grabber_factory(config& settings);
    ~windows_extended_info_grabber_factory() override;

    std::unique_ptr<extended_info_grabber> extended_info_grabber_for_path_dynstr(
        const std::string& process_name, const std::string& browser_key, const std::string& method_id,
        const DynamicStructure& entry) override;
};

}  // namespace wl
