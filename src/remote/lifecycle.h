#pragma once
// Starting and stopping the remote server, and what its status reports.

#include <expected>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "remote/remote.h"

namespace remote {

inline constexpr std::string_view kServiceType = "_lumenhaven._tcp.local.";
inline constexpr std::string_view kNoAnnouncement = "Phones can't find this computer automatically: ";

// Starts the server unless it runs; holds the server lock from first step to last. A failure of the
// identity, the listener or the TLS configuration, or a start that meets the exit, leaves it stopped, sets
// last_error, records "remote_start_failed" and is returned. A failed announcement only sets last_error, and
// so does a refusal that the system's responder reports later; the record published after all clears it.
[[nodiscard]] boost::asio::awaitable<std::expected<void, std::string>> start_server(Remote& remote);

// Raises the server's shutdown and tells its responder to shut down; waits for nothing.
void stop_server(RemoteRunning running);

// A task of the server's group that starts the server and drops the outcome (last_error and the error log
// keep it).
void spawn_server_start(Remote& remote);

// Takes the running server out and stops it when the server lock is free now; does nothing while a start
// or a stop holds it, and then returns false. For the main thread at exit, which must not wait.
bool stop_if_idle(Remote& remote);

// The private IPv4 addresses of this computer, sorted as texts.
[[nodiscard]] std::vector<std::string> local_addresses(const Remote& remote);

}  // namespace remote
