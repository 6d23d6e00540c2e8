/*
 * Parses JSON text into nlohmann values, optionally refusing repeated keys, and writes values back
 * as text. Both parse functions share parse_with(), which differs only in the value type, and
 * failure comes back as nullopt rather than an exception.
 */
#include "runtime/json.h"

#include <set>
#include <vector>

namespace runtime::json {
namespace {

// Tracks the keys of every open object; nlohmann's callback cannot stop the parser, so a repeat only marks
// the result as refused.
template <class Json>
std::optional<Json> parse_with(std::string_view text, Duplicates duplicates) {
    // A stack with one key set per open object, so only repeats within the same object count:
    // {"a":{"a":1}} passes, {"a":1,"a":2} does not.
    std::vector<std::set<std::string>> open_objects;
    bool repeated = false;
    // A null callback lets the parser run without key tracking, and the last value of a repeated
    // key stays.
    typename Json::parser_callback_t callback = nullptr;
    if (duplicates == Duplicates::refuse) {
        callback = [&](int /*depth*/, nlohmann::detail::parse_event_t event, Json& parsed) {
            using Event = nlohmann::detail::parse_event_t;
            if (event == Event::object_start) {
                open_objects.emplace_back();
            } else if (event == Event::object_end) {
                if (!open_objects.empty()) {
                    open_objects.pop_back();
                }
            } else if (event == Event::key && !open_objects.empty()) {
                if (!open_objects.back().insert(parsed.template get<std::string>()).second) {
                    repeated = true;
                }
            }
            // Returning true keeps the element; false would silently drop it from the result.
            return true;
        };
    }
    Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error shows up as a discarded value.
    if (value.is_discarded() || repeated) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<nlohmann::json> parse(std::string_view text, Duplicates duplicates) {
    return parse_with<nlohmann::json>(text, duplicates);
}

std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text, Duplicates duplicates) {
    return parse_with<nlohmann::ordered_json>(text, duplicates);
}

std::string dump(const nlohmann::json& value) {
    // Indent -1 gives a single line, and false leaves non-ASCII text unescaped.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace runtime::json
