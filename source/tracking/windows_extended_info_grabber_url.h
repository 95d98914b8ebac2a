#pragma once
// The capture methods that read the address from the browser's own window:
// "accessibility" (the window's accessibility tree), "iexplore" (the
// address-bar edit control) and "dde" (the browser's DDE service). The walks
// are ours; the tree, the windows and DDE are platform services
// (platform/accessibility.h, window_tree.h, dde.h). The first two also send
// the browser to the block page when the focus session blocks the address.
// Used on the scanning thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/accessibility.h"
#include "platform/window_tree.h"
#include "tracking/extended_info_grabber.h"

namespace wl {

// The options of an "accessibility" entry of the browser-support table.
struct accessibility_options {
    std::int64_t tree_depth = 0;
    bool use_system_collapsed = false;
    bool inject_input = false;
    bool allow_unfocused_url_text = false;
};

class windows_extended_info_grabber_url : public extended_info_grabber {
public:
    // Beyond the table's depth limit, which bounds each run of descents but
    // not how deep the runs nest: a tree that never ends (an object listed
    // as its own child) stops here.
    static constexpr int nesting_limit = 64;
    static constexpr std::size_t children_limit = 10000;  // examined per call

    // Prepares COM on the calling thread for the method's lifetime.
    windows_extended_info_grabber_url(std::string process_name, std::string browser_key, std::string method_id,
                                      config& settings, const accessibility_options& options);
    ~windows_extended_info_grabber_url() override;
    std::string get_extended_info() override;
    const accessibility_options& options() const { return options_; }

private:
    void set_active_url();
    void walk(platform::accessible_node* node, int nesting);
    void examine(platform::accessible_node& child);
    void descend(platform::accessible_node& child, int nesting);
    void found(platform::accessible_node& field, const std::string& address);
    void redirect(platform::accessible_node& field, const std::string& block_page);

    accessibility_options options_;
    std::string address_;
    int depth_limit_;
    int depth_counter_ = 0;
    std::size_t children_seen_ = 0;
    bool walk_cut_ = false;
    platform::window_id in_front_ = 0;
    platform::result_code thread_result_;
    std::thread::id thread_;
};

class windows_extended_info_grabber_url_ie : public extended_info_grabber {
public:
    // The reader's buffers, in UTF-16 units.
    static constexpr std::size_t class_name_capacity = 1024;
    static constexpr std::size_t text_capacity = 512;
    static constexpr int windows_per_level = 500;

    windows_extended_info_grabber_url_ie(std::string process_name, std::string browser_key, std::string method_id,
                                         config& settings);
    ~windows_extended_info_grabber_url_ie() override;
    std::string get_extended_info() override;

private:
    void search(platform::window_tree_service& windows, platform::window_id window);
    bool is_address_bar(const std::string& class_name) const;

    std::string address_;
};

class windows_extended_info_grabber_url_dde : public extended_info_grabber {
public:
    static constexpr std::size_t reply_limit = 254;  // bytes

    windows_extended_info_grabber_url_dde(std::string process_name, std::string browser_key, std::string method_id,
                                          config& settings);
    ~windows_extended_info_grabber_url_dde() override;
    std::string get_extended_info() override;

    // The address in a WWW_GetWindowInfo reply: the text between the first
    // character and two before the first comma ("\"url\",\"title\"" gives
    // url), else everything after the first character.
    static std::string address_from_reply(const std::string& reply);

private:
    std::string address_;
};

}  // namespace wl
