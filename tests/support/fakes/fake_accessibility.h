#pragma once
// An accessibility tree for tests, built from a table: one row per object
// below the window object, level 1 being the window object's children and
// each deeper row a child of the nearest row above it with one level less.
//
//     wl::tests::installed<wl::tests::fake_accessibility> tree;
//     tree.set_tree({accessible_row::object(1, "toolbar"),
//                    accessible_row::field(2, "address", focusable, "https://example.com/")});
//
// The test reads back which objects had their role read (the walk's order),
// what was written into fields and whether every object was released.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility.h"

namespace wl {
namespace tests {

struct accessible_row {
    // What else an object does.
    enum quirk : unsigned {
        not_accessible = 1u << 0,     // listed as a child that is no accessible object
        count_fails = 1u << 1,        // its child-count query fails
        children_incomplete = 1u << 2,  // fetching its children gives its first child only
        value_unconvertible = 1u << 3,  // its value cannot be converted
        editable_text = 1u << 4,      // offers IAccessible2 editable text
        write_fails = 1u << 5,        // refuses the text written into it
        role_throws = 1u << 6,        // reading its role throws
        own_children = 1u << 7,       // lists itself twice among its children
    };

    int level = 1;
    std::string label;
    std::optional<std::int64_t> role;  // none: the query gives no number
    std::optional<std::uint32_t> state;
    std::optional<std::string> value;  // none: no text comes back
    std::optional<std::string> name;
    unsigned quirks = 0;

    // An object that is no text field (a client area, role 10).
    static accessible_row object(int level, std::string label, std::int64_t role = 10) {
        accessible_row row;
        row.level = level;
        row.label = std::move(label);
        row.role = role;
        row.state = 0;
        return row;
    }
    // An editable text field (role 42).
    static accessible_row field(int level, std::string label, std::uint32_t state, std::optional<std::string> value,
                                std::optional<std::string> name = std::nullopt) {
        accessible_row row = object(level, std::move(label), platform::accessible_role_text);
        row.state = state;
        row.value = std::move(value);
        row.name = std::move(name);
        return row;
    }
    accessible_row with(unsigned more) const {
        accessible_row row = *this;
        row.quirks |= more;
        return row;
    }
};

struct accessible_text_written {
    std::string label;
    std::string text;
    platform::accessible_write::way how;
};

// What a test sets and reads back.
class accessibility_driver {
public:
    virtual ~accessibility_driver() = default;
    virtual void set_tree(const std::vector<accessible_row>& rows) = 0;
    // The window in front and what asking for its object gives.
    virtual void set_window(platform::window_id in_front, platform::result_code result, bool has_object) = 0;
    virtual void set_thread_result(platform::result_code result) = 0;
    // The labels of the objects whose role was read, in order.
    virtual std::vector<std::string> roles_read() const = 0;
    virtual std::vector<accessible_text_written> writes() const = 0;
    // Objects handed out and not yet released.
    virtual int live_objects() const = 0;
    virtual int threads_started() const = 0;
    virtual int threads_ended() const = 0;
};

class fake_accessibility : public platform::accessibility_service, public accessibility_driver {
public:
    using service = platform::accessibility_service;

    platform::result_code thread_started() override {
        std::lock_guard<std::mutex> guard(lock_);
        ++threads_started_;
        return thread_result_;
    }
    void thread_ended() override {
        std::lock_guard<std::mutex> guard(lock_);
        ++threads_ended_;
    }
    platform::accessible_window foreground_object() override {
        std::lock_guard<std::mutex> guard(lock_);
        platform::accessible_window window;
        window.in_front = in_front_;
        window.result = object_result_;
        if (has_object_) window.root = make_node(root);
        return window;
    }

    void set_tree(const std::vector<accessible_row>& rows) override {
        std::lock_guard<std::mutex> guard(lock_);
        objects_.assign(1, entry());
        objects_[root].row = accessible_row::object(0, "window", 9);
        std::vector<std::size_t> parents{root};  // by level
        for (const accessible_row& row : rows) {
            if (row.level < 1 || static_cast<std::size_t>(row.level) > parents.size()) {
                throw std::invalid_argument("row " + row.label + " has no parent at its level");
            }
            parents.resize(static_cast<std::size_t>(row.level));
            const std::size_t index = objects_.size();
            objects_.push_back(entry());
            objects_.back().row = row;
            objects_[parents.back()].children.push_back(index);
            if (row.quirks & accessible_row::own_children) {
                objects_.back().children.push_back(index);
                objects_.back().children.push_back(index);
            }
            parents.push_back(index);
        }
    }
    void set_window(platform::window_id in_front, platform::result_code result, bool has_object) override {
        std::lock_guard<std::mutex> guard(lock_);
        in_front_ = in_front;
        object_result_ = result;
        has_object_ = has_object;
    }
    void set_thread_result(platform::result_code result) override {
        std::lock_guard<std::mutex> guard(lock_);
        thread_result_ = result;
    }
    std::vector<std::string> roles_read() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return roles_read_;
    }
    std::vector<accessible_text_written> writes() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return writes_;
    }
    int live_objects() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return live_;
    }
    int threads_started() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return threads_started_;
    }
    int threads_ended() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return threads_ended_;
    }

private:
    static constexpr std::size_t root = 0;
    static constexpr platform::result_code failure = static_cast<platform::result_code>(0x80004005u);

    struct entry {
        accessible_row row;
        std::vector<std::size_t> children;
    };

    class node : public platform::accessible_node {
    public:
        node(fake_accessibility& tree, std::size_t index) : tree_(tree), index_(index) {}
        ~node() override {
            std::lock_guard<std::mutex> guard(tree_.lock_);
            --tree_.live_;
        }

        platform::accessible_count child_count() override {
            std::lock_guard<std::mutex> guard(tree_.lock_);
            platform::accessible_count count;
            if (row().quirks & accessible_row::count_fails) {
                count.result = failure;
                return count;
            }
            count.succeeded = true;
            count.count = static_cast<std::int64_t>(tree_.objects_[index_].children.size());
            return count;
        }
        platform::accessible_children children(std::int64_t count) override {
            std::lock_guard<std::mutex> guard(tree_.lock_);
            platform::accessible_children answer;
            const std::vector<std::size_t>& list = tree_.objects_[index_].children;
            answer.complete = !(row().quirks & accessible_row::children_incomplete) &&
                              count == static_cast<std::int64_t>(list.size());
            // A changing tree gives fewer than it counted: its first child.
            const std::size_t given = answer.complete ? list.size() : std::min<std::size_t>(1, list.size());
            for (std::size_t index = 0; index < given; ++index) {
                const std::size_t child = list[index];
                if (tree_.objects_[child].row.quirks & accessible_row::not_accessible) {
                    answer.entries.push_back(nullptr);
                } else {
                    answer.entries.push_back(tree_.make_node(child));
                }
            }
            return answer;
        }
        platform::accessible_number role() override {
            std::lock_guard<std::mutex> guard(tree_.lock_);
            tree_.roles_read_.push_back(row().label);
            if (row().quirks & accessible_row::role_throws) throw std::runtime_error("role of " + row().label);
            platform::accessible_number answer;
            if (!row().role) {
                answer.result = failure;
                return answer;
            }
            answer.known = true;
            answer.number = *row().role;
            answer.text = *row().role == platform::accessible_role_text ? "editable text" : "client";
            return answer;
        }
        platform::accessible_number state() override {
            std::lock_guard<std::mutex> guard(tree_.lock_);
            platform::accessible_number answer;
            if (!row().state) {
                answer.result = failure;
                return answer;
            }
            answer.known = true;
            answer.number = *row().state;
            answer.text = "state";
            return answer;
        }
        platform::accessible_text value() override {
            std::lock_guard<std::mutex> guard(tree_.lock_);
            return text_of(row().value, row().quirks & accessible_row::value_unconvertible);
        }
        platform::accessible_text name() override {
            std::lock_guard<std::mutex> guard(tree_.lock_);
            return text_of(row().name, false);
        }
        platform::accessible_write write_text(const std::string& text) override {
            std::lock_guard<std::mutex> guard(tree_.lock_);
            platform::accessible_write written;
            written.how = (row().quirks & accessible_row::editable_text) ? platform::accessible_write::way::replace_text
                                                                          : platform::accessible_write::way::set_value;
            if (row().quirks & accessible_row::write_fails) {
                written.result = failure;
                return written;
            }
            written.succeeded = true;
            tree_.writes_.push_back({row().label, text, written.how});
            tree_.objects_[index_].row.value = text;
            return written;
        }

    private:
        const accessible_row& row() const { return tree_.objects_[index_].row; }
        static platform::accessible_text text_of(const std::optional<std::string>& text, bool unconvertible) {
            platform::accessible_text answer;
            if (unconvertible) {
                answer.what = platform::accessible_text::kind::unconvertible;
            } else if (text) {
                answer.what = platform::accessible_text::kind::text;
                answer.text = *text;
            } else {
                answer.result = 1;  // S_FALSE: nothing to give
            }
            return answer;
        }

        fake_accessibility& tree_;
        std::size_t index_;
    };

    // Called with the lock held.
    std::unique_ptr<platform::accessible_node> make_node(std::size_t index) {
        ++live_;
        return std::make_unique<node>(*this, index);
    }

    mutable std::mutex lock_;
    std::vector<entry> objects_{entry()};
    platform::window_id in_front_ = 1;
    platform::result_code object_result_ = platform::result_ok;
    bool has_object_ = true;
    platform::result_code thread_result_ = platform::result_ok;
    std::vector<std::string> roles_read_;
    std::vector<accessible_text_written> writes_;
    int live_ = 0;
    int threads_started_ = 0;
    int threads_ended_ = 0;
};

}  // namespace tests
}  // namespace wl
