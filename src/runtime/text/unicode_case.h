#pragma once
// Unicode case mapping. Kept apart from runtime/text/unicode.h because it needs ICU's tables.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::unicode {

// Full lower-case mapping by Unicode's rules (one code point may become several, final sigma included),
// independent of the process locale. Input that is not valid UTF-8 is decoded lossily first.
[[nodiscard]] std::string to_lower_full(std::string_view text);

// Sorts `items` stably by to_lower_full(name(item)), compared byte by byte (a proper prefix first); each key
// is computed once. The sort moves positions, not the items: records such as a shared game are large, and
// a stable sort moves each element many times; each item then moves once.
template <class T, class Name>
void sort_by_lowered(std::vector<T>& items, Name name) {
    std::vector<std::string> keys;
    keys.reserve(items.size());
    for (const auto& item : items) {
        keys.push_back(to_lower_full(name(item)));
    }
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::ranges::stable_sort(order, [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    // Put each item in place by following the permutation's cycles: no second vector of records (fresh
    // memory costs a page fault per 4 KiB).
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) {
            continue;
        }
        T held = std::move(items[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            items[at] = std::move(items[from]);
            order[at] = at;
            at = from;
        }
        items[at] = std::move(held);
        order[at] = at;
    }
}

}  // namespace runtime::unicode
