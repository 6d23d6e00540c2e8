#pragma once
// Empty JSON objects and arrays with room reserved. nlohmann's ordered objects keep their keys const, so an
// object that grows copies every key it holds; the friends list builds a thousand of them.

#include <cstddef>

#include <nlohmann/json.hpp>

namespace group {

[[nodiscard]] inline nlohmann::ordered_json object_with_room(std::size_t members) {
    auto object = nlohmann::ordered_json::object();
    object.get_ref<nlohmann::ordered_json::object_t&>().reserve(members);
    return object;
}

[[nodiscard]] inline nlohmann::ordered_json array_with_room(std::size_t elements) {
    auto array = nlohmann::ordered_json::array();
    array.get_ref<nlohmann::ordered_json::array_t&>().reserve(elements);
    return array;
}

}  // namespace group
