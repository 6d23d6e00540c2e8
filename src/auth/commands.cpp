#include "auth/commands.h"

#include <boost/asio/this_coro.hpp>
#include <nlohmann/json.hpp>

#include "auth/api_key.h"
#include "auth/local_server.h"
#include "auth/user.h"
#include "lib/invocation.h"
#include "morvaine_api/context.h"
#include "runtime/endpoints.h"

namespace auth {

namespace {

// The accounts context of a call, or the refusal for a call that reaches a core without one.
lib::Input<morvaine_api::Context> context_of(const lib::Invocation& call) {
    auto context = morvaine_api::context(call.app(), call.services());
    if (!context) {
        return std::unexpected(lib::refusal(lib::texts::state_not_managed(call.command(), "keys")));
    }
    return std::move(*context);
}

}  // namespace

boost::asio::awaitable<lib::Answer> api_key_status(lib::Invocation call) {
    const auto context = context_of(call);
    if (!context) {
        co_return std::unexpected(context.error());
    }
    // A key-store failure reads as no key; it is neither reported nor recorded.
    const auto key = morvaine_api::api_key(*context->key_cache);
    nlohmann::ordered_json out;
    out["present"] = key && key->has_value();
    co_return out;
}

boost::asio::awaitable<lib::Answer> api_key_set(lib::Invocation call) {
    auto typed = call.text("key");
    if (!typed) {
        co_return std::unexpected(typed.error());
    }
    const auto context = context_of(call);
    if (!context) {
        co_return std::unexpected(context.error());
    }
    const KeyCheck check =
        co_await set_api_key(context->web, context->keys, *context->key_cache, std::move(*typed));
    co_return to_json(check);
}

boost::asio::awaitable<lib::Answer> api_key_clear(lib::Invocation call) {
    const auto context = context_of(call);
    if (!context) {
        co_return std::unexpected(context.error());
    }
    if (auto cleared = clear_api_key(context->keys, *context->key_cache); !cleared) {
        co_return std::unexpected(lib::module_failure("key_store_error"));
    }
    co_return nullptr;
}

boost::asio::awaitable<lib::Answer> auth_sign_in_start(lib::Invocation call) {
    auto context = context_of(call);
    if (!context) {
        co_return std::unexpected(context.error());
    }
    auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    auto nonces = call.state<openid::NonceLedger>("nonces");
    if (!nonces) {
        co_return std::unexpected(nonces.error());
    }
    auto provider = openid::provider_at(context->web.endpoints.base(runtime::Endpoint::steam_openid));
    local_server::Attempt attempt{call.app(), std::move(*db), std::move(*context), std::move(*nonces),
                                  std::move(provider)};
    const auto executor = co_await boost::asio::this_coro::executor;
    auto url = local_server::start(executor, std::move(attempt));
    if (!url) {
        co_return std::unexpected(lib::Failure{"listener_error: " + url.error().message(), "listener_error"});
    }
    co_return nlohmann::ordered_json(std::move(*url));
}

lib::Answer auth_sign_out(lib::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto forget = call.boolean("forgetApiKey");
    if (!forget) {
        return std::unexpected(forget.error());
    }
    const auto context = context_of(call);
    if (!context) {
        return std::unexpected(context.error());
    }
    if (auto done = sign_out(**db, context->keys, *context->key_cache, *forget); !done) {
        return std::unexpected(lib::module_failure(std::string(error_code(done.error()))));
    }
    return nullptr;
}

}  // namespace auth
