/*
 * Parses a page call's JSON arguments once, then hands out single values by key or a refusal
 * worded for the page. The pointers returned lead into the stored payload, so they must not
 * outlive the invocation.
 */
#include "lib/invocation.h"

#include "runtime/json.h"

namespace lib {

Invocation::Invocation(std::string command, const runtime::CommandPayload& payload, AppHandle& app,
                       const Services& services)
    : command_(std::move(command)),
      bytes_(payload.kind == runtime::CommandPayload::Kind::bytes),
      app_(&app),
      services_(&services) {
    if (!bytes_) {
        // Text that does not parse becomes a JSON null, which is no object: required then reports
        // a missing key and optional gives a null pointer.
        payload_ = runtime::json::parse(payload.data, runtime::json::Duplicates::keep_last).value_or(nullptr);
    }
}

void Invocation::record(std::string_view code, std::string_view module) const {
    if (services_->record) {
        services_->record(code, module);
    }
}

Input<const nlohmann::json*> Invocation::required(std::string_view key) const {
    if (bytes_) {
        return std::unexpected(refusal(texts::bytes_payload(command_, key)));
    }
    if (payload_.is_object()) {
        if (const auto it = payload_.find(key); it != payload_.end()) {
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
        // An explicit null counts as absent here, whereas required returns it as a found value.
        if (const auto it = payload_.find(key); it != payload_.end() && !it->is_null()) {
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace lib
