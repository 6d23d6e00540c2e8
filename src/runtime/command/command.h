#pragma once
// What a command body gives back. A body never answers the page itself: it returns an Answer, and the
// dispatcher turns that into exactly one reply.

#include <concepts>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

#include "runtime/command/recorder.h"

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

// A success: a JSON value that the dispatcher writes out, or JSON text the body wrote itself (the big
// answers, whose values would cost an allocation per member). The text goes to the page untouched.
class Reply {
  public:
    // JSON null.
    Reply() = default;
    // Anything that makes a JSON value: the value is kept and written out at delivery. Implicit, so that
    // bodies return their values as they are.
    template <class V>
        requires(!std::same_as<std::remove_cvref_t<V>, Reply> &&
                 std::constructible_from<nlohmann::ordered_json, V &&>)
    Reply(V&& value)  // NOLINT(bugprone-forwarding-reference-overload): the clause above keeps Reply out
        : content_(nlohmann::ordered_json(std::forward<V>(value))) {}

    // `json_text` must be one complete JSON text in UTF-8, as json::dump would write it.
    [[nodiscard]] static Reply written(std::string json_text) { return Reply(Written{std::move(json_text)}); }

    // The reply's JSON text; the written text is moved out, not copied.
    [[nodiscard]] std::string take_text() &&;

  private:
    struct Written {
        std::string text;
    };
    explicit Reply(Written written) : content_(std::move(written)) {}

    std::variant<nlohmann::ordered_json, Written> content_;
};

using Answer = std::expected<Reply, Failure>;

}  // namespace runtime
