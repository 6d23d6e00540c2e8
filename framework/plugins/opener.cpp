/*
 * Checks a URL from the page and passes it to the open function on the blocking pool. handle()
 * settles bad arguments and refused URLs at once; otherwise it spawns a task that waits for the
 * result and answers through its own copy of the responder.
 */
#include "framework/plugins/opener.h"

#include <nlohmann/json.hpp>

#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "runtime/command/dispatch_texts.h"

namespace framework::plugins {

namespace {

// Gives the text as a quoted JSON string. Invalid UTF-8 is replaced, where a plain dump() would
// throw.
std::string rejection_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Opener::Opener(runtime::Runtime& runtime, runtime::TaskGroup& tasks, Scope scope, OpenFunction open)
    : runtime_(runtime), tasks_(tasks), scope_(std::move(scope)), open_(std::move(open)) {}

bool Opener::handle(std::string_view command, const nlohmann::json& args, Window& /*window*/,
                    const runtime::CommandResponder& responder) {
    if (command != "open_url") {
        return false;
    }
    const auto it = args.find("url");
    if (it == args.end() || !it->is_string()) {
        responder.reject(
            nlohmann::json("invalid args `url` for command `open_url`: expected a string").dump());
        return true;
    }
    std::string url = it->get<std::string>();
    // The scope is tested for being set before it is called, as calling an empty std::function
    // throws. Without a scope or an open function every URL is refused.
    if (!scope_ || !scope_(url) || !open_) {
        responder.reject(rejection_text("Not allowed to open url " + url));
        return true;
    }
    // The task holds its own open function, responder and URL and no pointer to the plugin, so it
    // can finish after the plugin is gone.
    const bool started = tasks_.spawn([&runtime = runtime_, open = open_, responder,
                                       url = std::move(url)]() -> boost::asio::awaitable<void> {
        // The group's stop reaches the job as its stop token.
        auto job = [&open, &url](const std::stop_token& stop) { return open(url, stop); };
        auto opening = runtime.run_blocking(std::move(job));
        const bool opened = co_await std::move(opening);
        if (opened) {
            responder.resolve("null");
        } else {
            responder.reject(rejection_text("failed to open " + url));
        }
    });
    if (!started) {
        // The exit has stopped the group: answered as the dispatcher answers a call it can no longer run.
        responder.reject(rejection_text(runtime::texts::kInternalError));
    }
    return true;
}

}  // namespace framework::plugins
