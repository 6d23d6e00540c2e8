/*
 * Runs script in the page to measure elements and turns its JSON answer into boxes. boxes() does
 * the query and the parsing; box() and united_box() only reduce its list, so both inherit how it
 * treats a bad answer. Text that does not parse gives an empty result rather than an exception,
 * which callers see just as they see no match.
 */
#include "page_geometry.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace e2e {

namespace {

// In CSS pixels: against a right edge at 200, an inner edge at 200.5 is still inside and one at
// 200.6 is not.
constexpr double kRounding = 0.5;

std::optional<Box> box_from(const nlohmann::json& item) {
    // Also turns away the discarded value of a failed parse, so viewport() can pass its result
    // straight in. The size is checked before the indexing below, which must not go past the end
    // of a const array.
    if (!item.is_array() || item.size() != 4 ||
        !std::all_of(item.begin(), item.end(), [](const auto& v) { return v.is_number(); })) {
        return std::nullopt;
    }
    return Box{item[0].get<double>(), item[1].get<double>(), item[2].get<double>(), item[3].get<double>()};
}

}  // namespace

bool Box::contains(const Box& inner) const {
    return inner.left >= left - kRounding && inner.top >= top - kRounding &&
           inner.right <= right + kRounding && inner.bottom <= bottom + kRounding;
}

Box Box::united(const Box& other) const {
    return Box{std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
               std::max(bottom, other.bottom)};
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom << ")";
}

std::vector<Box> boxes(PageDriver& page, const std::string& selector) {
    // dump() quotes and escapes the selector into a script string literal, so one with quotes of
    // its own, such as [id="x"], stays intact.
    const std::string text = page.js(
        "JSON.stringify([...document.querySelectorAll(" + nlohmann::json(selector).dump() +
        ")].map((el) => { const r = el.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; "
        "}))");
    const auto items = nlohmann::json::parse(text, nullptr, false);
    std::vector<Box> found;
    if (!items.is_array()) {
        return found;
    }
    for (const auto& item : items) {
        if (auto parsed = box_from(item)) {
            found.push_back(*parsed);
        }
    }
    return found;
}

std::optional<Box> box(PageDriver& page, const std::string& selector) {
    auto found = boxes(page, selector);
    if (found.empty()) {
        return std::nullopt;
    }
    return found.front();
}

std::optional<Box> united_box(PageDriver& page, const std::string& selector) {
    const auto found = boxes(page, selector);
    if (found.empty()) {
        return std::nullopt;
    }
    // Starts from a real match: a default Box would stretch the union to the viewport's origin.
    // Uniting the first box with itself changes nothing.
    Box all = found.front();
    for (const auto& each : found) {
        all = all.united(each);
    }
    return all;
}

std::optional<Box> viewport(PageDriver& page) {
    return box_from(
        nlohmann::json::parse(page.js("JSON.stringify([0, 0, innerWidth, innerHeight])"), nullptr, false));
}

}  // namespace e2e
