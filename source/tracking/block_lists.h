#pragma once
// A focus session's two block lists in the form the blocking questions ask
// them: built once whenever a list changes, then shared read-only, so that a
// question copies no list and costs about the same with 10 or 10,000
// entries.
//
// - blocked_entries: the block list, looked up by the whole text of a key.
//   A key matches an entry equal to it, to "www." + it, or whose own "www."
//   form is the key; the first such entry in list order is the match.
// - extended_domains: the extended domain list, with every entry searched in
//   an address in one pass over the address. The key of an address is the
//   last entry, in list order, that occurs in the key so far or in the
//   address as read; "unlisted" is never one.
//
// Both answer exactly as walking the lists in order would.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wl {

class blocked_entries {
public:
    // The list, in its order.
    explicit blocked_entries(std::vector<std::string> entries = {});
    blocked_entries(const blocked_entries&) = delete;
    blocked_entries& operator=(const blocked_entries&) = delete;

    const std::vector<std::string>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    // The first entry equal to `key`, to "www." + `key`, or equal to `key`
    // without a leading "www."; nullptr when none is.
    const std::string* first_match(std::string_view key) const;
    // Whether an entry equals `text` byte for byte.
    bool contains(std::string_view text) const;

    // An empty list, shared.
    static std::shared_ptr<const blocked_entries> none();

private:
    using index = std::unordered_map<std::string_view, std::size_t>;
    static const std::size_t* find(const index& where, std::string_view text);

    std::vector<std::string> entries_;
    // Each text of the list, and each "www." entry without its "www.", to the
    // first position that has it. The views point into entries_.
    index by_text_;
    index by_text_after_www_;
};

// Which of many texts occur in a text, found in one pass over the text,
// whatever the number of texts (an Aho-Corasick automaton).
class substring_finder {
public:
    explicit substring_finder(const std::vector<std::string_view>& patterns);

    // Adds to `found` the number of every non-empty pattern that occurs in
    // `text` (in no particular order; a pattern given twice is one number).
    // Empty patterns are not searched for: they occur everywhere.
    void find_in(std::string_view text, std::vector<std::uint32_t>& found) const;

private:
    std::uint32_t next_state(std::uint32_t state, unsigned char byte) const;
    std::uint32_t child(std::uint32_t state, unsigned char byte) const;

    struct state {
        std::uint32_t failure = 0;       // the longest proper suffix that is a state
        std::uint32_t first_edge = 0;    // its edges: edge_bytes_/edge_targets_ [first_edge, next state's first_edge)
        std::uint32_t pattern = 0;       // 1 + the pattern that ends here, or 0
        std::uint32_t next_output = 0;   // the nearest suffix state where a pattern ends, or 0
    };
    std::vector<state> states_;  // a last sentinel closes the edges of the one before
    std::vector<unsigned char> edge_bytes_;
    std::vector<std::uint32_t> edge_targets_;
    std::uint32_t from_root_[256] = {};  // the root's transitions, all 256 of them
};

class extended_domains {
public:
    explicit extended_domains(std::vector<std::string> entries = {});
    extended_domains(const extended_domains&) = delete;
    extended_domains& operator=(const extended_domains&) = delete;

    const std::vector<std::string>& entries() const { return entries_; }

    // The entry an address is judged by, or nullptr when none occurs.
    // `lower` is `url` with ASCII letters in lower case.
    const std::string* key_for(const std::string& url, const std::string& lower) const;

    // An empty list, shared.
    static std::shared_ptr<const extended_domains> none();

private:
    std::vector<std::string> entries_;
    // Distinct texts searched for (never "unlisted"), and for each the
    // positions in entries_ that hold it, in order.
    std::vector<std::vector<std::uint32_t>> positions_of_text_;
    // The texts that are empty: they occur in every address.
    std::vector<std::uint32_t> empty_texts_;
    std::unique_ptr<substring_finder> finder_;
};

}  // namespace wl
