#pragma once
// The page's remote-server commands: status and switching, pairing and the paired devices. Each reads the
// managed `remote` state first, then its arguments.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace runtime {
class Invocation;
}

namespace remote {

class Remote;

[[nodiscard]] std::vector<runtime::CommandRow> commands();

// {"enabled","running","port","addresses","connected","error"}; never fails.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> remote_status(runtime::Invocation call);
// Stores remote_enabled, then starts or stops the server.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> remote_set_enabled(runtime::Invocation call);
// A fresh pending pairing and its link {"url","expiresIn"}; "remote_off" while the server is stopped,
// "pair_code_failed" when no code could be drawn.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> remote_pair_start(runtime::Invocation call);
[[nodiscard]] runtime::Answer remote_pair_cancel(runtime::Invocation& call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> remote_devices_list(runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> remote_device_remove(runtime::Invocation call);

// The pairing link of a running server with a new code.
struct LinkParts {
    std::string host_id;
    std::string name;
    std::vector<std::string> addresses;
    std::uint16_t port = 0;
    std::string fingerprint;
    std::string code;
};
[[nodiscard]] std::string pairing_link(const LinkParts& parts);

}  // namespace remote
