/*
 * Reads a call's arguments out of its payload, which is parsed once on construction. Lookups check
 * for a bytes payload first, so that the refusal names it instead of claiming a missing key, and
 * treat a payload that is no object as holding no keys.
 */
#include "runtime/command/invocation.h"

#include "runtime/text/json.h"

namespace runtime {

Invocation::Invocation(std::string command, const CommandPayload& payload, AppHandle& app,
                       const Recorder& record)
    : command_(std::move(command)),
      bytes_(payload.kind == CommandPayload::Kind::bytes),
      app_(&app),
      record_(&record) {
    if (!bytes_) {
        payload_ = json::parse(payload.data, json::Duplicates::keep_last).value_or(nullptr);
    }
}

void Invocation::record(std::string_view code, std::string_view module) const {
    if (*record_) {
        (*record_)(code, module);
    }
}

Input<const nlohmann::json*> Invocation::required(std::string_view key) const {
    if (bytes_) {
        return std::unexpected(refusal(texts::bytes_payload(command_, key)));
    }
    if (payload_.is_object()) {
        if (const auto it = payload_.find(key); it != payload_.end()) {
            // Points into payload_, so it holds only while this Invocation stays in place; arg
            // converts the value at once.
            return &*it;
        }
    }
    return std::unexpected(
        refusal(texts::invalid_args(command_, key, texts::missing_required_key(command_, key))));
}

Input<const nlohmann::json*> Invocation::optional(std::string_view key) const {
    if (bytes_) {
        return std::unexpected(refusal(texts::bytes_payload(command_, key)));
    }
    if (payload_.is_object()) {
        // A null counts as absent here, whereas required hands the null of {"id": null} to the
        // reader, which for u32 refuses it as "invalid type: null, expected u32".
        if (const auto it = payload_.find(key); it != payload_.end() && !it->is_null()) {
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace runtime
