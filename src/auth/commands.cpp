/*
 * Binds the page's command names to their handlers and turns each handler's result into an Answer.
 * A handler reads its arguments and the database from the Invocation first, then calls the
 * module's functions with what Deps holds. The key commands finish within the call, whereas the
 * sign-in start only opens the callback listener and answers with a URL; its outcome reaches the
 * page later as an event.
 */
#include "auth/commands.h"

#include <boost/asio/this_coro.hpp>
#include <nlohmann/json.hpp>

#include "auth/api_key.h"
#include "auth/current_user.h"
#include "auth/error.h"
#include "auth/local_server.h"
#include "auth/user.h"
#include "runtime/command/invocation.h"
#include "runtime/http/endpoints.h"

namespace auth {

// Each lambda keeps its own copy of deps, but the nonce ledger and the task group are references
// inside it, so all rows work on the same two objects.
std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::ArgType;
    using runtime::async_row;
    using runtime::Invocation;
    using runtime::kNeverRecorded;
    return {
        runtime::sync_row("auth_get_current_user", "UserRecord | null", kModule, {}, auth_get_current_user),
        async_row("api_key_status", "{ present: boolean }", kNeverRecorded, {},
                  [deps](Invocation call) { return api_key_status(deps, std::move(call)); }),
        async_row("api_key_set", "ApiKeyResult", kNeverRecorded, {{"key", ArgType::text}},
                  [deps](Invocation call) { return api_key_set(deps, std::move(call)); }),
        async_row("api_key_clear", "null", kModule, {},
                  [deps](Invocation call) { return api_key_clear(deps, std::move(call)); }),
        async_row("auth_sign_in_start", "string", kModule, {},
                  [deps](Invocation call) { return auth_sign_in_start(deps, std::move(call)); }),
        async_row("auth_sign_out", "null", kModule, {{"forgetApiKey", ArgType::boolean}},
                  [deps](Invocation call) { return auth_sign_out(deps, std::move(call)); }),
    };
}

// Deps comes by value so that the coroutine's frame owns it across suspensions. The answer tells
// only whether a key exists, not its text.
boost::asio::awaitable<runtime::Answer> api_key_status(Deps deps, runtime::Invocation /*call*/) {
    // A key-store failure reads as no key; it is neither reported nor recorded.
    const auto key = co_await morvaine_api::async_api_key(deps.product.key_cache);
    nlohmann::ordered_json out;
    out["present"] = key && key->has_value();
    co_return out;
}

// A key that fails its check is still a successful answer, {"valid": false, "error": code}; only
// an unreadable "key" argument makes the command itself fail.
boost::asio::awaitable<runtime::Answer> api_key_set(Deps deps, runtime::Invocation call) {
    auto typed = call.text("key");
    if (!typed) {
        co_return std::unexpected(typed.error());
    }
    const morvaine_api::ProductDeps& product = deps.product;
    const keychain::AsyncKeyStore keys = product.async_keys();
    const KeyCheck check = co_await set_api_key(product.web, keys, product.key_cache, std::move(*typed));
    co_return to_json(check);
}

boost::asio::awaitable<runtime::Answer> api_key_clear(Deps deps, runtime::Invocation /*call*/) {
    const keychain::AsyncKeyStore keys = deps.product.async_keys();
    const auto cleared = co_await clear_api_key(keys, deps.product.key_cache);
    if (!cleared) {
        co_return std::unexpected(runtime::module_failure("key_store_error"));
    }
    co_return nullptr;
}

boost::asio::awaitable<runtime::Answer> auth_sign_in_start(Deps deps, runtime::Invocation call) {
    auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    auto provider = openid::provider_at(deps.product.web.endpoints.base(runtime::Endpoint::steam_openid));
    // The attempt takes over the shared pointer to the database, which keeps the database alive
    // after this command has returned.
    local_server::Attempt attempt{call.app(), std::move(*db), deps.product, deps.nonces, std::move(provider)};
    // The callback server runs on the executor of this command's own coroutine.
    const auto executor = co_await boost::asio::this_coro::executor;
    auto url = local_server::start(deps.tasks, executor, std::move(attempt));
    if (!url) {
        // The first text carries the system's message for this case; the second stays the same for
        // each listener failure.
        co_return std::unexpected(
            runtime::Failure{"listener_error: " + url.error().message(), "listener_error"});
    }
    co_return nlohmann::ordered_json(std::move(*url));
}

// Both the database and the argument are read before sign_out runs, so a bad call changes nothing.
boost::asio::awaitable<runtime::Answer> auth_sign_out(Deps deps, runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    const auto forget = call.boolean("forgetApiKey");
    if (!forget) {
        co_return std::unexpected(forget.error());
    }
    const keychain::AsyncKeyStore keys = deps.product.async_keys();
    const auto done = co_await sign_out(**db, keys, deps.product.key_cache, *forget);
    if (!done) {
        co_return std::unexpected(runtime::module_failure(std::string(error_code(done.error()))));
    }
    co_return nullptr;
}

}  // namespace auth
