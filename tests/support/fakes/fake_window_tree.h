#pragma once
// Windows for tests, built from a table: the window in front (id 1) and one
// row per window below it, level 1 being its children and each deeper row a
// child of the nearest row above it with one level less. Row i (from 0) has
// id i + 2.
//
//     wl::tests::installed<wl::tests::fake_window_tree> windows;
//     windows.set_windows({{1, "WorkerW"}, {2, "Edit", "https://example.com/"}});
//
// The test reads back the texts set and the Enter keys sent.

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_tree.h"
#include "platform/unicode.h"

namespace wl {
namespace tests {

struct window_row {
    window_row() = default;
    window_row(int at_level, std::string its_class, std::string its_text = std::string(), std::uint32_t error = 0,
               bool hung = false, bool elevated = false)
        : level(at_level), class_name(std::move(its_class)), text(std::move(its_text)), class_error(error),
          silent(hung), above_us(elevated) {}

    int level = 1;
    std::string class_name;
    std::string text;
    // The system error of reading its class name; 0: it reads.
    std::uint32_t class_error = 0;
    // It does not answer messages (a hung program): every message times out.
    bool silent = false;
    // Its program runs with higher rights than the client's.
    bool above_us = false;
};

// What a test sets and reads back.
class window_tree_driver {
public:
    virtual ~window_tree_driver() = default;
    virtual void set_windows(const std::vector<window_row>& rows) = 0;
    // 0: nothing in front.
    virtual void set_foreground(platform::window_id window) = 0;
    // The window in front (id 1) does not answer, or runs with higher rights.
    virtual void set_foreground_silent(bool silent) = 0;
    virtual void set_foreground_above_us(bool above) = 0;
    // The text a window holds now (the row's, or what was set).
    virtual std::string text_of(platform::window_id window) const = 0;
    // Every text set, with its window, in order.
    virtual std::vector<std::pair<platform::window_id, std::string>> texts_set() const = 0;
    virtual std::vector<platform::window_id> enters_sent() const = 0;
    // How many class names were read.
    virtual std::size_t windows_visited() const = 0;
    // How many times the program asked whether a window answers.
    virtual std::size_t answers_asked() const = 0;
};

class fake_window_tree : public platform::window_tree_service, public window_tree_driver {
public:
    using service = platform::window_tree_service;

    platform::window_id foreground_window() override {
        std::lock_guard<std::mutex> guard(lock_);
        return foreground_;
    }
    platform::window_id first_child(platform::window_id window) override {
        std::lock_guard<std::mutex> guard(lock_);
        const entry* found = find(window);
        return found && !found->children.empty() ? found->children.front() : 0;
    }
    platform::window_id next_sibling(platform::window_id window) override {
        std::lock_guard<std::mutex> guard(lock_);
        const entry* found = find(window);
        if (!found || !found->parent) return 0;
        const std::vector<platform::window_id>& siblings = find(found->parent)->children;
        for (std::size_t i = 0; i + 1 < siblings.size(); ++i) {
            if (siblings[i] == window) return siblings[i + 1];
        }
        return 0;
    }
    platform::window_class_name class_name(platform::window_id window, std::size_t capacity) override {
        std::lock_guard<std::mutex> guard(lock_);
        ++visited_;
        platform::window_class_name answer;
        const entry* found = find(window);
        if (!found || found->row.class_error) {
            answer.error = found ? found->row.class_error : 1400;  // invalid window handle
            return answer;
        }
        answer.succeeded = true;
        answer.name = cut(found->row.class_name, capacity);
        return answer;
    }
    std::int64_t text_length(platform::window_id window) override {
        std::lock_guard<std::mutex> guard(lock_);
        const entry* found = find(window);
        if (!found || found->row.silent) return 0;
        return static_cast<std::int64_t>(platform::unicode::utf8_to_utf16(found->row.text).size());
    }
    platform::window_text text(platform::window_id window, std::size_t capacity) override {
        std::lock_guard<std::mutex> guard(lock_);
        platform::window_text answer;
        const entry* found = find(window);
        if (!found || found->row.silent) return answer;
        answer.text = cut(found->row.text, capacity);
        answer.copied = static_cast<std::int64_t>(platform::unicode::utf8_to_utf16(answer.text).size());
        return answer;
    }
    bool set_text(platform::window_id window, const std::string& text) override {
        std::lock_guard<std::mutex> guard(lock_);
        entry* found = find(window);
        if (!found || found->row.silent) return false;
        found->row.text = text;
        texts_set_.emplace_back(window, text);
        return true;
    }
    bool press_enter(platform::window_id window) override {
        std::lock_guard<std::mutex> guard(lock_);
        entry* found = find(window);
        if (!found || found->row.silent) return false;
        enters_.push_back(window);
        return true;
    }
    bool answers(platform::window_id window) override {
        std::lock_guard<std::mutex> guard(lock_);
        ++answers_asked_;
        const entry* found = find(window);
        return !found || !found->row.silent;
    }
    bool runs_above_us(platform::window_id window) override {
        std::lock_guard<std::mutex> guard(lock_);
        const entry* found = find(window);
        return found && found->row.above_us;
    }

    void set_windows(const std::vector<window_row>& rows) override {
        std::lock_guard<std::mutex> guard(lock_);
        const window_row front = windows_[0].row;
        windows_.assign(1, entry());
        windows_[0].row = front;
        std::vector<platform::window_id> parents{1};  // by level
        for (const window_row& row : rows) {
            if (row.level < 1 || static_cast<std::size_t>(row.level) > parents.size()) {
                throw std::invalid_argument("window " + row.class_name + " has no parent at its level");
            }
            parents.resize(static_cast<std::size_t>(row.level));
            const platform::window_id id = windows_.size() + 1;
            entry added;
            added.row = row;
            added.parent = parents.back();
            windows_.push_back(added);
            find(parents.back())->children.push_back(id);
            parents.push_back(id);
        }
    }
    void set_foreground(platform::window_id window) override {
        std::lock_guard<std::mutex> guard(lock_);
        foreground_ = window;
    }
    void set_foreground_silent(bool silent) override {
        std::lock_guard<std::mutex> guard(lock_);
        windows_[0].row.silent = silent;
    }
    void set_foreground_above_us(bool above) override {
        std::lock_guard<std::mutex> guard(lock_);
        windows_[0].row.above_us = above;
    }
    std::size_t answers_asked() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return answers_asked_;
    }
    std::string text_of(platform::window_id window) const override {
        std::lock_guard<std::mutex> guard(lock_);
        const entry* found = find(window);
        return found ? found->row.text : std::string();
    }
    std::vector<std::pair<platform::window_id, std::string>> texts_set() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_set_;
    }
    std::vector<platform::window_id> enters_sent() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return enters_;
    }
    std::size_t windows_visited() const override {
        std::lock_guard<std::mutex> guard(lock_);
        return visited_;
    }

private:
    struct entry {
        window_row row;
        platform::window_id parent = 0;
        std::vector<platform::window_id> children;
    };

    entry* find(platform::window_id window) {
        return window >= 1 && window <= windows_.size() ? &windows_[window - 1] : nullptr;
    }
    const entry* find(platform::window_id window) const {
        return window >= 1 && window <= windows_.size() ? &windows_[window - 1] : nullptr;
    }
    // At most capacity - 1 UTF-16 units, as a buffer of that size holds.
    static std::string cut(const std::string& text, std::size_t capacity) {
        wide_string units = platform::unicode::utf8_to_utf16(text);
        if (capacity == 0) return std::string();
        if (units.size() > capacity - 1) units.resize(capacity - 1);
        return platform::unicode::utf8_from_utf16(units);
    }

    mutable std::mutex lock_;
    std::vector<entry> windows_{entry()};
    platform::window_id foreground_ = 1;
    std::vector<std::pair<platform::window_id, std::string>> texts_set_;
    std::vector<platform::window_id> enters_;
    std::size_t visited_ = 0;
    std::size_t answers_asked_ = 0;
};

}  // namespace tests
}  // namespace wl
