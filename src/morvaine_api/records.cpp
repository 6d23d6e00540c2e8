/*
 * Turns reply bodies into records, and records into JSON. Each decoder parses the body with
 * parse_object, reads its fields into optionals and builds the record only after testing them
 * together, so a caller gets a complete record or none. Nested lists follow the same rule: one bad
 * entry refuses the whole body. The writers fill ordered_json, which keeps insertion order, so the
 * order of the assignments is the order of the keys in the output.
 */
#include "morvaine_api/records.h"

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"

namespace morvaine_api {

namespace {

using Json = nlohmann::json;

std::optional<Json> parse_object(std::string_view body) {
    // A repeated key does not refuse the body: the parser is asked to keep the last value, so
    // {"status":"a","status":"b"} reads as b.
    auto value = runtime::json::parse(body, runtime::json::Duplicates::keep_last);
    // Valid JSON that is not an object, such as [] or 5, is refused here, so the decoders can go
    // straight to looking up keys.
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

using runtime::json::integer_field;
using runtime::json::text_field;

// None means the list is missing or malformed, while "games":[] gives an empty vector. Callers
// must keep the two apart.
std::optional<std::vector<MachineGame>> games(const Json& object) {
    const auto it = object.find("games");
    if (it == object.end() || !it->is_array()) {
        return std::nullopt;
    }
    std::vector<MachineGame> out;
    out.reserve(it->size());
    for (const Json& game : *it) {
        // A bad entry is not skipped, since a shortened list would look like a complete one to the
        // caller.
        if (!game.is_object()) {
            return std::nullopt;
        }
        const auto app_id = integer_field<std::uint32_t>(game, "app_id");
        const auto last_played = integer_field<std::int64_t>(game, "last_played");
        if (!app_id || !last_played) {
            return std::nullopt;
        }
        out.push_back(MachineGame{*app_id, *last_played});
    }
    return out;
}

// Shared by the machine and report writers, so a game has the same shape in both.
nlohmann::ordered_json games_json(const std::vector<MachineGame>& games) {
    return runtime::json::array_of(games, [](const MachineGame& game) {
        nlohmann::ordered_json entry;
        entry["app_id"] = game.app_id;
        entry["last_played"] = game.last_played;
        return entry;
    });
}

}  // namespace

std::optional<DeviceCode> decode_device_code(std::string_view body) {
    const auto object = parse_object(body);
    if (!object) {
        return std::nullopt;
    }
    auto device_code = text_field(*object, "deviceCode");
    auto user_code = text_field(*object, "userCode");
    auto verify_url = text_field(*object, "verifyUrl");
    auto verify_url_complete = text_field(*object, "verifyUrlComplete");
    const auto interval = integer_field<std::uint64_t>(*object, "interval");
    const auto expires_in = integer_field<std::uint64_t>(*object, "expiresIn");
    // Testing all six together is what makes the dereferences below valid; a new required field
    // must be added here too.
    if (!device_code || !user_code || !verify_url || !verify_url_complete || !interval || !expires_in) {
        return std::nullopt;
    }
    // The values are matched to the members of DeviceCode by position. The first four are all
    // strings, so a swapped pair would still compile.
    return DeviceCode{std::move(*device_code),
                      std::move(*user_code),
                      std::move(*verify_url),
                      std::move(*verify_url_complete),
                      *interval,
                      *expires_in};
}

// The status text is passed on without being compared to known values, and a token is not demanded
// for any of them. The caller has to check both.
std::optional<DeviceTokenReply> decode_device_token(std::string_view body) {
    const auto object = parse_object(body);
    if (!object) {
        return std::nullopt;
    }
    auto status = text_field(*object, "status");
    if (!status) {
        return std::nullopt;
    }
    DeviceTokenReply reply{std::move(*status), std::nullopt};
    // Optional: absent or null is none; any other non-text is a malformed reply.
    if (const auto it = object->find("token"); it != object->end() && !it->is_null()) {
        // A token of 5 refuses the whole reply instead of being read as no token.
        if (!it->is_string()) {
            return std::nullopt;
        }
        reply.token = it->get<std::string>();
    }
    return reply;
}

std::optional<Account> decode_account(std::string_view body) {
    const auto object = parse_object(body);
    if (!object) {
        return std::nullopt;
    }
    auto steam_id = text_field(*object, "steamId");
    const auto features = object->find("features");
    // An account without features must still send "features":[]; leaving the key out refuses the
    // reply.
    if (!steam_id || features == object->end() || !features->is_array()) {
        return std::nullopt;
    }
    Account account{std::move(*steam_id), {}};
    for (const Json& feature : *features) {
        if (!feature.is_string()) {
            return std::nullopt;
        }
        account.features.push_back(feature.get<std::string>());
    }
    return account;
}

// Strict at three levels: the list, each machine and each machine's games. {"machines":[]} is a
// valid reply with no machines, not a failure.
std::optional<MachinesResponse> decode_machines(std::string_view body) {
    const auto object = parse_object(body);
    if (!object) {
        return std::nullopt;
    }
    const auto list = object->find("machines");
    if (list == object->end() || !list->is_array()) {
        return std::nullopt;
    }
    MachinesResponse out;
    for (const Json& entry : *list) {
        if (!entry.is_object()) {
            return std::nullopt;
        }
        auto client_id = text_field(entry, "client_id");
        auto machine_name = text_field(entry, "machine_name");
        auto platform = text_field(entry, "platform");
        const auto updated_at = integer_field<std::int64_t>(entry, "updated_at");
        // A machine with no games still needs an empty array here, because none from games refuses
        // the entire reply.
        auto machine_games = games(entry);
        if (!client_id || !machine_name || !platform || !updated_at || !machine_games) {
            return std::nullopt;
        }
        out.machines.push_back(Machine{std::move(*client_id), std::move(*machine_name), std::move(*platform),
                                       *updated_at, std::move(*machine_games)});
    }
    return out;
}

// Writes the same camelCase keys that decode_device_code reads, so its dumped output decodes back
// to an equal record. Rename a key in both places or in neither.
nlohmann::ordered_json to_json(const DeviceCode& code) {
    nlohmann::ordered_json out;
    out["deviceCode"] = code.device_code;
    out["userCode"] = code.user_code;
    out["verifyUrl"] = code.verify_url;
    out["verifyUrlComplete"] = code.verify_url_complete;
    out["interval"] = code.interval;
    out["expiresIn"] = code.expires_in;
    return out;
}

// The result has the shape of one element of the "machines" array that decode_machines accepts.
nlohmann::ordered_json to_json(const Machine& machine) {
    nlohmann::ordered_json out;
    out["client_id"] = machine.client_id;
    out["machine_name"] = machine.machine_name;
    out["platform"] = machine.platform;
    out["updated_at"] = machine.updated_at;
    out["games"] = games_json(machine.games);
    return out;
}

// Unlike a Machine, a report carries no client_id or updated_at, but it adds app_version.
std::string encode_machine_report(const MachineReport& report) {
    nlohmann::ordered_json out;
    out["machine_name"] = report.machine_name;
    out["platform"] = report.platform;
    out["app_version"] = report.app_version;
    out["games"] = games_json(report.games);
    return runtime::json::dump(out);
}

std::optional<InstallationSize> decode_installation_size(std::string_view body) {
    const auto object = parse_object(body);
    if (!object) {
        return std::nullopt;
    }
    // last_updated starts as none and is filled only from a text value; the three numbers are
    // required.
    InstallationSize size;
    const auto app_id = integer_field<std::uint32_t>(*object, "app_id");
    const auto median = integer_field<std::uint64_t>(*object, "size_bytes_median");
    const auto samples = integer_field<std::uint32_t>(*object, "sample_count");
    if (!app_id || !median || !samples) {
        return std::nullopt;
    }
    size.app_id = *app_id;
    size.size_bytes_median = *median;
    size.sample_count = *samples;
    // Absent and null both leave the field as none, while a number refuses the record. The text is
    // stored as received, without being parsed as a date.
    if (const auto it = object->find("last_updated"); it != object->end() && !it->is_null()) {
        if (!it->is_string()) {
            return std::nullopt;
        }
        size.last_updated = it->get<std::string>();
    }
    return size;
}

// size_bytes keeps its full 64 bits, as a game larger than 4 GiB would not fit in 32.
std::string encode_installation_report(std::uint32_t app_id, std::uint64_t size_bytes,
                                       std::string_view platform) {
    nlohmann::ordered_json body;
    body["app_id"] = app_id;
    body["size_bytes"] = size_bytes;
    body["platform"] = std::string(platform);
    return runtime::json::dump(body);
}

}  // namespace morvaine_api
