#pragma once
// The display order of friends and games: names in their full Unicode lower-case form, compared byte by
// byte (a proper prefix first); equal keys keep their order. Not SQLite's NOCASE order of the group
// table, which folds ASCII letters only.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "runtime/unicode_case.h"

namespace group {

// Sorts `items` by to_lower_full(name(item)); each key is computed once.
template <class T, class Name>
void sort_by_lowered_name(std::vector<T>& items, Name name) {
    std::vector<std::pair<std::string, T>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) {
        keyed.emplace_back(runtime::unicode::to_lower_full(name(item)), std::move(item));
    }
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, T>::first);
    items.clear();
    for (auto& [key, item] : keyed) {
        items.push_back(std::move(item));
    }
}

}  // namespace group
