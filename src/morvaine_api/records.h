#pragma once
// The records the product web service sends and receives, with strict readers: every listed key is
// required unless marked optional, numbers must be integers that fit their field, and keys beyond the
// listed ones are ignored. Request bodies are written compactly with their keys in the listed order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace morvaine_api {

struct DeviceCode {
    std::string device_code;
    std::string user_code;
    std::string verify_url;
    std::string verify_url_complete;
    std::uint64_t interval = 0;
    std::uint64_t expires_in = 0;
    bool operator==(const DeviceCode&) const = default;
};

struct DeviceTokenReply {
    std::string status;
    std::optional<std::string> token;
    bool operator==(const DeviceTokenReply&) const = default;
};

struct Account {
    std::string steam_id;
    std::vector<std::string> features;
    bool operator==(const Account&) const = default;
};

struct MachineGame {
    std::uint32_t app_id = 0;
    std::int64_t last_played = 0;
    bool operator==(const MachineGame&) const = default;
};

struct MachineReport {
    std::string machine_name;
    std::string platform;
    std::string app_version;
    std::vector<MachineGame> games;
    bool operator==(const MachineReport&) const = default;
};

struct Machine {
    std::string client_id;
    std::string machine_name;
    std::string platform;
    std::int64_t updated_at = 0;
    std::vector<MachineGame> games;
    bool operator==(const Machine&) const = default;
};

struct MachinesResponse {
    std::vector<Machine> machines;
    bool operator==(const MachinesResponse&) const = default;
};

// Readers of reply bodies; none when the body is not the record.
[[nodiscard]] std::optional<DeviceCode> decode_device_code(std::string_view body);
[[nodiscard]] std::optional<DeviceTokenReply> decode_device_token(std::string_view body);
[[nodiscard]] std::optional<Account> decode_account(std::string_view body);
[[nodiscard]] std::optional<MachinesResponse> decode_machines(std::string_view body);

// {"deviceCode","userCode","verifyUrl","verifyUrlComplete","interval","expiresIn"} in that order.
[[nodiscard]] nlohmann::ordered_json to_json(const DeviceCode& code);
// {"client_id","machine_name","platform","updated_at","games":[{"app_id","last_played"}]}.
[[nodiscard]] nlohmann::ordered_json to_json(const Machine& machine);
// Compact bodies.
[[nodiscard]] std::string encode_machine_report(const MachineReport& report);

// The service's crowd-sourced size of one game. "last_updated" may be absent or null; other members are
// ignored.
struct InstallationSize {
    std::uint32_t app_id = 0;
    std::uint64_t size_bytes_median = 0;
    std::uint32_t sample_count = 0;
    std::optional<std::string> last_updated;

    bool operator==(const InstallationSize&) const = default;
};
[[nodiscard]] std::optional<InstallationSize> decode_installation_size(std::string_view body);

// {"app_id","size_bytes","platform"}: one installed game's size on disk, as this installation reports it.
[[nodiscard]] std::string encode_installation_report(std::uint32_t app_id, std::uint64_t size_bytes,
                                                     std::string_view platform);

}  // namespace morvaine_api
