#pragma once
// What a command body gives back. A body never answers the page itself: it returns an Answer, and the
// dispatcher turns that into exactly one reply.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace runtime {

// A rejection: `text` goes to the page as a JSON string. When `record` holds a code, the dispatcher writes
// it to the error log under the command's module text (a row without a module text never records).
struct Failure {
    std::string text;
    std::optional<std::string> record;
};

// Framework refusals (arguments, state) and validation refusals: never recorded.
[[nodiscard]] inline Failure refusal(std::string text) {
    return Failure{std::move(text), std::nullopt};
}
// A module's failure: rejected with its code text, and that code recorded.
[[nodiscard]] inline Failure module_failure(std::string code) {
    std::string recorded = code;
    return Failure{std::move(code), std::move(recorded)};
}

using Answer = std::expected<nlohmann::ordered_json, Failure>;

// Appends (code, module) to the error log; never fails towards its caller.
using Recorder = std::function<void(std::string_view code, std::string_view module)>;

}  // namespace runtime
