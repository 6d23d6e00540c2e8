/*
 * Parses JSON with a choice of which repeated keys are fatal, writes it back as text and reads
 * text fields. The public parse functions each pass parse_with() a predicate saying whether a
 * repeat of a given key refuses the text. An empty predicate turns the tracking off. Syntax errors
 * and refused repeats both come back as nullopt, so callers cannot tell them apart.
 */
#include "runtime/text/json.h"

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace runtime::json {
namespace {

// Tracks the keys of every open object; nlohmann's callback cannot stop the parser, so a repeat only marks
// the result as refused. Without `refuses` any repeat keeps its last value.
template <class Json>
std::optional<Json> parse_with(std::string_view text,
                               const std::function<bool(const std::string&)>& refuses) {
    // One key set per open object, innermost last, so the same key in a nested or sibling object
    // is not a repeat.
    std::vector<std::set<std::string>> open_objects;
    bool repeated = false;
    typename Json::parser_callback_t callback = nullptr;
    if (refuses) {
        callback = [&](int /*depth*/, nlohmann::detail::parse_event_t event, Json& parsed) {
            using Event = nlohmann::detail::parse_event_t;
            if (event == Event::object_start) {
                open_objects.emplace_back();
            } else if (event == Event::object_end) {
                if (!open_objects.empty()) {
                    open_objects.pop_back();
                }
            } else if (event == Event::key && !open_objects.empty()) {
                const auto& key = parsed.template get_ref<const std::string&>();
                // The insert comes first so that each key is recorded; the predicate is asked only
                // about keys already seen in this object.
                if (!open_objects.back().insert(key).second && refuses(key)) {
                    repeated = true;
                }
            }
            return true;
        };
    }
    Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
    // The flag is checked after the parse, so text with a refused repeat is still read to its end.
    if (value.is_discarded() || repeated) {
        return std::nullopt;
    }
    return value;
}

std::function<bool(const std::string&)> refusal(Duplicates duplicates) {
    if (duplicates == Duplicates::keep_last) {
        // This becomes an empty std::function, which parse_with() tests to skip the callback.
        return nullptr;
    }
    return [](const std::string&) { return true; };
}

}  // namespace

std::optional<nlohmann::json> parse(std::string_view text, Duplicates duplicates) {
    return parse_with<nlohmann::json>(text, refusal(duplicates));
}

std::optional<nlohmann::ordered_json> parse_ordered(std::string_view text, Duplicates duplicates) {
    return parse_with<nlohmann::ordered_json>(text, refusal(duplicates));
}

std::optional<nlohmann::json> parse_refusing_repeats_of(std::string_view text,
                                                        std::span<const std::string_view> keys) {
    // The lambda copies the span, not the strings behind it; they need to live only until this
    // call returns. With keys {"id"}, a second "id" in one object refuses the text, while a second
    // "name" does not.
    return parse_with<nlohmann::json>(
        text, [keys](const std::string& key) { return std::ranges::find(keys, key) != keys.end(); });
}

std::string dump(const nlohmann::json& value) {
    // No indent and no escaping of non-ASCII characters, so valid UTF-8 is written as it is.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<std::string> text_field(const nlohmann::json& object, std::string_view key) {
    // On a value that is not an object, find() returns end(), so that case also gives nullopt.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace runtime::json
