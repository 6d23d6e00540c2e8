#pragma once
// One row of the page's command table: its name, reply type, mode, module text, the arguments it reads and
// its body. Each module gives its own rows; the composition root only concatenates them. The argument list
// and the reply type are data, so a test can hold every row against the page's command list.

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/args.h"
#include "runtime/command/command.h"

namespace runtime {

class Invocation;

enum class CommandMode { sync, async };

// The argument types of the page's command list.
enum class ArgType { text, boolean, u32, u32_list, enumeration, json, record, record_list };

struct ArgSpec {
    std::string_view key;
    ArgType type = ArgType::text;
    bool optional = false;
    // The accepted names of an enumeration, in the order its refusal lists them.
    std::vector<std::string_view> names = {};
};

// An enumeration argument with the names its reader accepts.
template <class E>
[[nodiscard]] ArgSpec enum_arg(std::string_view key, args::EnumNames<E> names) {
    ArgSpec arg{key, ArgType::enumeration};
    for (const auto& [name, value] : names) {
        arg.names.push_back(name);
    }
    return arg;
}

// Runs on the main thread inside the dispatcher; answered before the next call is dispatched.
using SyncBody = std::function<Answer(Invocation& call)>;
// Runs as a task of the dispatcher's task group on the async runtime; reads its own inputs first.
using AsyncBody = std::function<boost::asio::awaitable<Answer>(Invocation call)>;

struct CommandRow {
    std::string_view name;
    // What a success answers, as the page types it: names of types exported under ui/src/data and JSON
    // primitives, with `[]` for a list and `| null` for an answer that may be absent ("unknown" when the
    // page never reads it). The page's reply table is generated from it.
    std::string_view reply;
    // The error-log module text of a failure; empty for a command that never records.
    std::string_view module;
    std::vector<ArgSpec> args;
    SyncBody sync;
    AsyncBody async;

    [[nodiscard]] CommandMode mode() const { return sync ? CommandMode::sync : CommandMode::async; }
};

// The module text of a row that never records.
inline constexpr std::string_view kNeverRecorded = "";

[[nodiscard]] inline CommandRow sync_row(std::string_view name, std::string_view reply,
                                         std::string_view module, std::vector<ArgSpec> args, SyncBody body) {
    return CommandRow{name, reply, module, std::move(args), std::move(body), {}};
}
[[nodiscard]] inline CommandRow async_row(std::string_view name, std::string_view reply,
                                          std::string_view module, std::vector<ArgSpec> args,
                                          AsyncBody body) {
    return CommandRow{name, reply, module, std::move(args), {}, std::move(body)};
}

}  // namespace runtime
