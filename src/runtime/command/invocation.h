#pragma once
// One call as a command body sees it: its name, its payload, the application handle and the error log.
// Inputs are read in the command's order; the first failing read gives the Failure that answers the call.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/command/app_handle.h"
#include "runtime/command/args.h"
#include "runtime/command/command.h"
#include "runtime/command/command_call.h"
#include "runtime/command/dispatch_texts.h"
#include "runtime/command/managed_state.h"

namespace runtime {

template <class T>
using Input = std::expected<T, Failure>;

// Several inputs as one: every value in the order given, or the failure of the first that failed. Reading an
// input changes nothing, so reading them all first gives the answer that reading them one by one would.
template <class... T>
[[nodiscard]] Input<std::tuple<T...>> inputs(Input<T>... read) {
    std::optional<Failure> failed;
    ((failed || read ? void() : void(failed = std::move(read.error()))), ...);
    if (failed) {
        return std::unexpected(std::move(*failed));
    }
    return std::tuple<T...>(std::move(*read)...);
}

class Invocation {
  public:
    // A JSON payload that does not parse counts as JSON null: no argument is present.
    // `app` and `record` must outlive the call.
    Invocation(std::string command, const CommandPayload& payload, AppHandle& app, const Recorder& record);

    [[nodiscard]] std::string_view command() const { return command_; }
    [[nodiscard]] AppHandle& app() const { return *app_; }
    // Records outside the command's own module text (a wrapper's second module); never fails.
    void record(std::string_view code, std::string_view module) const;

    // A required argument through a reader of runtime/command/args.h.
    template <class Reader>
    auto arg(std::string_view key, Reader read) const
        -> Input<typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type> {
        auto value = required(key);
        if (!value) {
            return std::unexpected(std::move(value.error()));
        }
        return convert(key, **value, read);
    }

    // An optional argument: absent for a missing key, a JSON null or a payload that is no object.
    template <class Reader>
    auto optional_arg(std::string_view key, Reader read) const
        -> Input<std::optional<typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type>> {
        auto value = optional(key);
        if (!value) {
            return std::unexpected(std::move(value.error()));
        }
        if (*value == nullptr) {
            return std::nullopt;
        }
        auto converted = convert(key, **value, read);
        if (!converted) {
            return std::unexpected(std::move(converted.error()));
        }
        return std::optional(std::move(*converted));
    }

    [[nodiscard]] Input<std::string> text(std::string_view key) const { return arg(key, args::text); }
    [[nodiscard]] Input<bool> boolean(std::string_view key) const { return arg(key, args::boolean); }
    [[nodiscard]] Input<std::uint32_t> u32(std::string_view key) const { return arg(key, args::u32); }
    [[nodiscard]] Input<std::vector<std::uint32_t>> u32_list(std::string_view key) const {
        return arg(key, args::u32_list);
    }
    [[nodiscard]] Input<std::optional<std::string>> optional_text(std::string_view key) const {
        return optional_arg(key, args::text);
    }
    [[nodiscard]] Input<std::optional<std::uint32_t>> optional_u32(std::string_view key) const {
        return optional_arg(key, args::u32);
    }
    template <class E>
    [[nodiscard]] Input<E> enumeration(std::string_view key, args::EnumNames<E> names) const {
        return arg(key, [names](const nlohmann::json& v) { return args::enumeration(v, names); });
    }

    // A managed-state input; `key` names it in the refusal ("db", "pending").
    template <class T>
    [[nodiscard]] Input<std::shared_ptr<T>> state(std::string_view key) const {
        if (auto found = app_->states().get<T>()) {
            return found;
        }
        return std::unexpected(refusal(texts::state_not_managed(command_, key)));
    }

  private:
    [[nodiscard]] Input<const nlohmann::json*> required(std::string_view key) const;
    // Null pointer for an absent argument.
    [[nodiscard]] Input<const nlohmann::json*> optional(std::string_view key) const;

    template <class Reader>
    auto convert(std::string_view key, const nlohmann::json& value, Reader& read) const
        -> Input<typename std::invoke_result_t<Reader, const nlohmann::json&>::value_type> {
        auto converted = read(value);
        if (!converted) {
            return std::unexpected(refusal(texts::invalid_args(command_, key, converted.error())));
        }
        return std::move(*converted);
    }

    std::string command_;
    bool bytes_ = false;
    nlohmann::json payload_;
    AppHandle* app_;
    const Recorder* record_;
};

}  // namespace runtime
