/*
 * Builds the refusal texts by joining fixed words with the command, key and inner message, which
 * are inserted as given, without escaping.
 */
#include "runtime/command/dispatch_texts.h"

namespace runtime::texts {

namespace {

// The pieces are views that need to live only for the call, since the result owns its copy.
std::string concat(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const auto part : parts) {
        out += part;
    }
    return out;
}

}  // namespace

std::string command_not_found(std::string_view command) {
    return concat({"Command ", command, " not found"});
}

// Refusals nest: a missing `id` of the command `open` gives "invalid args `id` for command `open`:
// command open missing required key id".
std::string invalid_args(std::string_view command, std::string_view key, std::string_view inner) {
    return concat({"invalid args `", key, "` for command `", command, "`: ", inner});
}

std::string missing_required_key(std::string_view command, std::string_view key) {
    return concat({"command ", command, " missing required key ", key});
}

std::string bytes_payload(std::string_view command, std::string_view key) {
    return concat(
        {"command ", command, " expected a value for key ", key, " but the IPC call used a bytes payload"});
}

std::string state_not_managed(std::string_view command, std::string_view key) {
    return concat({"state not managed for field `", key, "` on command `", command,
                   "`. You must call `manage()` before using this command"});
}

}  // namespace runtime::texts
