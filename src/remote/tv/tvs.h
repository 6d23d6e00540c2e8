#pragma once
// Televisions on the local network: finding them and starting our channel on one, paired with a device token
// of its own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "remote/tv/client.h"
#include "remote/tv/networks.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace runtime {
class Invocation;
}

namespace remote::tv {

// At most this many addresses are asked at the same time.
inline constexpr std::size_t kMaxProbes = 256;
// The stored name of a television's device, in characters.
inline constexpr std::size_t kDeviceNameChars = 64;

// Where televisions are looked for; a managed state. Without one the commands use this computer's private
// networks, port 8060 and the 2.5 s limit.
struct TvConfig {
    std::function<std::vector<LocalNetwork>()> networks;
    std::uint16_t port = kControlPort;
    std::chrono::milliseconds limit = kRequestLimit;
};

struct TvDevice {
    std::string ip;
    std::string name;
    std::string model;
    bool has_channel = false;
    bool operator==(const TvDevice&) const = default;
};

// {"ip","name","model","hasChannel"}
[[nodiscard]] nlohmann::ordered_json to_json(const TvDevice& tv);

// Asks one address for its device information and apps; none when it does not answer as a television.
[[nodiscard]] boost::asio::awaitable<std::optional<TvDevice>> probe(TvTarget target);

// Every television on the networks, sorted by lower-cased name (stable, so equal names stay in the order
// their answers came).
[[nodiscard]] boost::asio::awaitable<std::vector<TvDevice>> find_tvs(std::vector<LocalNetwork> networks,
                                                                     std::uint16_t port,
                                                                     std::chrono::milliseconds limit);

// The name argument as stored: trimmed, cut to kDeviceNameChars characters.
[[nodiscard]] std::string device_name(std::string_view name);

[[nodiscard]] boost::asio::awaitable<runtime::Answer> remote_tvs_find(runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> remote_tv_send(runtime::Invocation call);

[[nodiscard]] std::vector<runtime::CommandRow> commands();

}  // namespace remote::tv
