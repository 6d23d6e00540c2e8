#pragma once
// An mDNS (DNS-SD) announcement of one service on the local network, through the system's own responder
// (avahi-daemon on Linux, the DNS-SD service on macOS), which answers queries and probes by itself and owns
// the computer's host records.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct MdnsService {
    // "_lumenhaven._tcp.local."
    std::string type;
    // One DNS-SD instance label; dots inside stay part of it.
    std::string instance_name;
    // "{label}.local."; where the system's responder publishes under its own host name (Linux), unused.
    std::string host_name;
    std::uint16_t port = 0;
    std::vector<std::pair<std::string, std::string>> txt;
};

// What became of a registration that announce() accepted: the system responder's text when it could not be
// reached, or refused or dropped the record, none once the record is published (again). Called within
// announce() or on the responder's thread, never after shut_down() returned.
using MdnsOutcome = std::function<void(std::optional<std::string> problem)>;

class MdnsResponder {
  public:
    virtual ~MdnsResponder() = default;
    // Registers the service on the interfaces that reach the network, not loopback (unless they are too many
    // for the system responder to take one by one); the error is the responder's own text. Waits for no
    // system responder where one is reached through another process (a daemon that does not answer holds
    // only the responder's thread): what the system responder says then, that it is not there among it,
    // goes to `outcome`. A responder that loses its system responder (a daemon
    // restart) registers again when it comes back, and takes the next alternative name when another holds
    // this one.
    [[nodiscard]] virtual std::expected<void, std::string> announce(const MdnsService& service,
                                                                    MdnsOutcome outcome) = 0;
    // Withdraws the service (only it: the host records are the system responder's) and ends the
    // responder's thread, on that thread: returns at once and waits for nothing, not even for a thread that
    // a system responder which does not answer still holds. The object may be destroyed right after.
    virtual void shut_down() = 0;
};

// Makes responders, and keeps what a shut-down responder leaves behind until its thread has ended, so that
// shutting one down never waits. Outlives every responder it made; its end waits a bounded moment for their
// threads, and leaves one that a system responder which does not answer still holds to the process's end,
// with everything that thread uses.
class MdnsProvider {
  public:
    virtual ~MdnsProvider() = default;
    // A running responder; the error is the responder's own text.
    [[nodiscard]] virtual std::expected<std::unique_ptr<MdnsResponder>, std::string> make_responder() = 0;
};

// This platform's responder; `log_error` receives the responder's own error messages (it writes nothing
// anywhere else) and may be called on the responder's thread.
[[nodiscard]] std::unique_ptr<MdnsProvider> system_mdns(std::function<void(std::string_view)> log_error);

}  // namespace platform
