#pragma once
// The one table of the page's commands: name, mode, module text and handler per row. The dispatcher, the
// tests and the benchmarks read this table; nothing keeps a copy of it. A name without a row is answered
// "Command NAME not found", so only commands whose modules exist have rows.

#include <span>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "lib/command.h"

namespace lib {

class Invocation;

enum class Mode { sync, async };

// Runs on the main thread inside the dispatcher; answered before the next call is dispatched.
using SyncHandler = Answer (*)(Invocation& call);
// Runs as a detached task on the async runtime; reads its own inputs first.
using AsyncHandler = boost::asio::awaitable<Answer> (*)(Invocation call);

struct CommandEntry {
    std::string_view name;
    // The error-log module text of a failure; empty for a command that never records.
    std::string_view module;
    SyncHandler sync = nullptr;
    AsyncHandler async = nullptr;

    [[nodiscard]] constexpr Mode mode() const { return sync != nullptr ? Mode::sync : Mode::async; }
};

[[nodiscard]] constexpr CommandEntry sync_command(std::string_view name, std::string_view module,
                                                  SyncHandler handler) {
    return CommandEntry{name, module, handler, nullptr};
}
[[nodiscard]] constexpr CommandEntry async_command(std::string_view name, std::string_view module,
                                                   AsyncHandler handler) {
    return CommandEntry{name, module, nullptr, handler};
}

// The application's command table.
[[nodiscard]] std::span<const CommandEntry> command_table();

}  // namespace lib
