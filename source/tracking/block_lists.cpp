#include "tracking/block_lists.h"

#include <algorithm>
#include <utility>

namespace wl {
namespace {

constexpr std::string_view www = "www.";

bool starts_with_www(std::string_view text) { return text.compare(0, www.size(), www) == 0; }

bool holds(const std::vector<std::uint32_t>& sorted, std::uint32_t value) {
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

void sort_unique(std::vector<std::uint32_t>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// The block list
// ---------------------------------------------------------------------------

blocked_entries::blocked_entries(std::vector<std::string> entries) : entries_(std::move(entries)) {
    by_text_.reserve(entries_.size());
    for (std::size_t position = 0; position < entries_.size(); ++position) {
        const std::string_view text = entries_[position];
        // emplace keeps the first position of a text given twice.
        by_text_.emplace(text, position);
        if (starts_with_www(text)) by_text_after_www_.emplace(text.substr(www.size()), position);
    }
}

const std::size_t* blocked_entries::find(const index& where, std::string_view text) {
    const auto found = where.find(text);
    return found == where.end() ? nullptr : &found->second;
}

const std::string* blocked_entries::first_match(std::string_view key) const {
    std::size_t first = entries_.size();
    if (const std::size_t* equal = find(by_text_, key)) first = std::min(first, *equal);
    // The entry is "www." + key.
    if (const std::size_t* with_www = find(by_text_after_www_, key)) first = std::min(first, *with_www);
    // The key is "www." + the entry.
    if (starts_with_www(key)) {
        if (const std::size_t* without_www = find(by_text_, key.substr(www.size())))
            first = std::min(first, *without_www);
    }
    return first < entries_.size() ? &entries_[first] : nullptr;
}

bool blocked_entries::contains(std::string_view text) const { return find(by_text_, text) != nullptr; }

std::shared_ptr<const blocked_entries> blocked_entries::none() {
    static const std::shared_ptr<const blocked_entries> empty = std::make_shared<const blocked_entries>();
    return empty;
}

// ---------------------------------------------------------------------------
// Many substrings at once
// ---------------------------------------------------------------------------

substring_finder::substring_finder(const std::vector<std::string_view>& patterns) {
    // A trie of the patterns first, its states numbered as they come...
    struct trie_state {
        std::vector<std::pair<unsigned char, std::uint32_t>> children;
        std::uint32_t pattern = 0;
    };
    std::vector<trie_state> trie(1);
    for (std::size_t number = 0; number < patterns.size(); ++number) {
        if (patterns[number].empty()) continue;
        std::uint32_t at = 0;
        for (const char character : patterns[number]) {
            const unsigned char byte = static_cast<unsigned char>(character);
            std::uint32_t next = 0;
            for (const auto& [edge, target] : trie[at].children) {
                if (edge == byte) {
                    next = target;
                    break;
                }
            }
            if (next == 0) {
                next = static_cast<std::uint32_t>(trie.size());
                trie[at].children.emplace_back(byte, next);
                trie.emplace_back();
            }
            at = next;
        }
        trie[at].pattern = static_cast<std::uint32_t>(number) + 1;
    }

    // ... then renumbered breadth first, so that each state's edges lie
    // side by side, sorted by byte, and every failure link points back.
    std::vector<std::uint32_t> order;
    order.reserve(trie.size());
    std::vector<std::uint32_t> renumbered(trie.size(), 0);
    order.push_back(0);
    for (std::size_t index = 0; index < order.size(); ++index) {
        auto& children = trie[order[index]].children;
        std::sort(children.begin(), children.end());
        for (const auto& edge : children) {
            renumbered[edge.second] = static_cast<std::uint32_t>(order.size());
            order.push_back(edge.second);
        }
    }
    states_.resize(order.size() + 1);
    edge_bytes_.reserve(order.size());
    edge_targets_.reserve(order.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        const trie_state& old = trie[order[index]];
        states_[index].first_edge = static_cast<std::uint32_t>(edge_bytes_.size());
        states_[index].pattern = old.pattern;
        for (const auto& [byte, target] : old.children) {
            edge_bytes_.push_back(byte);
            edge_targets_.push_back(renumbered[target]);
        }
    }
    states_.back().first_edge = static_cast<std::uint32_t>(edge_bytes_.size());
    trie.clear();

    for (std::uint32_t edge = states_[0].first_edge; edge < states_[1].first_edge; ++edge)
        from_root_[edge_bytes_[edge]] = edge_targets_[edge];
    // Breadth-first order is the numbering itself: a state's failure link and
    // output link lie before it.
    for (std::uint32_t from = 0; from + 1 < states_.size(); ++from) {
        for (std::uint32_t edge = states_[from].first_edge; edge < states_[from + 1].first_edge; ++edge) {
            const std::uint32_t target = edge_targets_[edge];
            const std::uint32_t failure = from == 0 ? 0 : next_state(states_[from].failure, edge_bytes_[edge]);
            states_[target].failure = failure;
            states_[target].next_output = states_[failure].pattern != 0 ? failure : states_[failure].next_output;
        }
    }
}

std::uint32_t substring_finder::child(std::uint32_t state, unsigned char byte) const {
    const std::uint32_t begin = states_[state].first_edge;
    const std::uint32_t end = states_[state + 1].first_edge;
    if (end - begin <= 8) {
        for (std::uint32_t edge = begin; edge < end; ++edge) {
            if (edge_bytes_[edge] == byte) return edge_targets_[edge];
        }
        return 0;
    }
    const auto first = edge_bytes_.begin() + begin;
    const auto last = edge_bytes_.begin() + end;
    const auto found = std::lower_bound(first, last, byte);
    return found != last && *found == byte ? edge_targets_[static_cast<std::size_t>(found - edge_bytes_.begin())] : 0;
}

std::uint32_t substring_finder::next_state(std::uint32_t state, unsigned char byte) const {
    while (state != 0) {
        if (const std::uint32_t next = child(state, byte)) return next;
        state = states_[state].failure;
    }
    return from_root_[byte];
}

void substring_finder::find_in(std::string_view text, std::vector<std::uint32_t>& found) const {
    std::uint32_t state = 0;
    for (const char character : text) {
        state = next_state(state, static_cast<unsigned char>(character));
        for (std::uint32_t output = states_[state].pattern != 0 ? state : states_[state].next_output; output != 0;
             output = states_[output].next_output) {
            found.push_back(states_[output].pattern - 1);
        }
    }
}

// ---------------------------------------------------------------------------
// The extended domain list
// ---------------------------------------------------------------------------

extended_domains::extended_domains(std::vector<std::string> entries) : entries_(std::move(entries)) {
    std::unordered_map<std::string_view, std::uint32_t> text_numbers;
    std::vector<std::string_view> texts;
    for (std::size_t position = 0; position < entries_.size(); ++position) {
        const std::string_view text = entries_[position];
        if (text == "unlisted") continue;
        const auto [found, added] = text_numbers.emplace(text, static_cast<std::uint32_t>(texts.size()));
        if (added) {
            texts.push_back(text);
            positions_of_text_.emplace_back();
            if (text.empty()) empty_texts_.push_back(found->second);
        }
        positions_of_text_[found->second].push_back(static_cast<std::uint32_t>(position));
    }
    if (!texts.empty()) finder_ = std::make_unique<substring_finder>(texts);
}

const std::string* extended_domains::key_for(const std::string& url, const std::string& lower) const {
    if (!finder_) return nullptr;
    // Walking the list, the key is always a part of the address as read or of
    // its lower-case form, so an entry that occurs in neither never matches:
    // only the entries found in the two are walked, in list order.
    std::vector<std::uint32_t> in_url = empty_texts_;
    finder_->find_in(url, in_url);
    sort_unique(in_url);
    const bool same = url == lower;
    std::vector<std::uint32_t> in_lower;
    if (!same) {
        in_lower = empty_texts_;
        finder_->find_in(lower, in_lower);
        sort_unique(in_lower);
    }
    const std::vector<std::uint32_t>& found_in_lower = same ? in_url : in_lower;

    std::vector<std::pair<std::uint32_t, std::uint32_t>> walk;  // position, text
    for (const std::vector<std::uint32_t>* found : {&in_url, &in_lower}) {
        for (const std::uint32_t text : *found) {
            if (found == &in_lower && holds(in_url, text)) continue;
            for (const std::uint32_t position : positions_of_text_[text]) walk.emplace_back(position, text);
        }
    }
    std::sort(walk.begin(), walk.end());

    const std::string* key = nullptr;  // none yet: the key is the lower-case address
    for (const auto& [position, text] : walk) {
        const std::string& entry = entries_[position];
        const bool occurs = holds(in_url, text) ||
                            (key ? key->find(entry) != std::string::npos : holds(found_in_lower, text));
        if (occurs) key = &entry;
    }
    return key;
}

std::shared_ptr<const extended_domains> extended_domains::none() {
    static const std::shared_ptr<const extended_domains> empty = std::make_shared<const extended_domains>();
    return empty;
}

}  // namespace wl
