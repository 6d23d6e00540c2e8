#pragma once
// Unicode case mapping. Kept apart from runtime/unicode.h because it needs ICU's tables.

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
// a stable sort moves each element many times.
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
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(items[i]));
    }
    items = std::move(sorted);
}

}  // namespace runtime::unicode
