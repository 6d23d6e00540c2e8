#include "account/commands.h"

#include <tuple>

#include <nlohmann/json.hpp>

#include "account/sign_in.h"
#include "lib/invocation.h"
#include "morvaine_api/context.h"
#include "steam_api/web.h"

namespace account {

namespace {

// Everything an account operation reaches, kept alive together for one call or one refresh.
struct Held {
    std::shared_ptr<db::Db> db;
    std::shared_ptr<FeatureList> features;
    morvaine_api::Client client;
    const keychain::KeyStore& keys;
    lib::AppHandle& app;

    [[nodiscard]] Reach reach() { return Reach{app, *db, keys, *features, client}; }
};

std::optional<Held> hold(lib::AppHandle& app, const lib::Services& services) {
    auto db = app.states().get<db::Db>();
    auto features = app.states().get<FeatureList>();
    if (!db || !features || services.steam_web == nullptr || services.key_store == nullptr) {
        return std::nullopt;
    }
    return Held{std::move(db), std::move(features),
                morvaine_api::Client(services.steam_web->http, services.steam_web->endpoints),
                *services.key_store, app};
}

lib::Input<Held> held_for(const lib::Invocation& call) {
    auto held = hold(call.app(), call.services());
    if (!held) {
        return std::unexpected(lib::refusal(lib::texts::state_not_managed(call.command(), "account")));
    }
    return std::move(*held);
}

// The account and the sign-in waiting for approval, which the device-code commands work on together.
lib::Input<std::tuple<Held, std::shared_ptr<PendingSignIn>>> held_with_pending(const lib::Invocation& call) {
    return lib::inputs(held_for(call), call.state<PendingSignIn>("pending"));
}

lib::Failure api_failure(const morvaine_api::ApiError& error) {
    return lib::module_failure(std::string(morvaine_api::error_code(error)));
}

}  // namespace

boost::asio::awaitable<lib::Answer> account_status(lib::Invocation call) {
    auto held = held_for(call);
    if (!held) {
        co_return std::unexpected(held.error());
    }
    co_return status(*held->db, held->keys, *held->features);
}

boost::asio::awaitable<lib::Answer> account_refresh(lib::Invocation call) {
    auto held = held_for(call);
    if (!held) {
        co_return std::unexpected(held.error());
    }
    const Reach reach = held->reach();
    co_await refresh(reach);
    co_return nullptr;
}

boost::asio::awaitable<lib::Answer> account_sign_in_start(lib::Invocation call) {
    auto read = held_with_pending(call);
    if (!read) {
        co_return std::unexpected(read.error());
    }
    auto& [held, pending] = *read;
    const Reach reach = held.reach();
    const auto code = co_await start_sign_in(reach, *pending);
    if (!code) {
        co_return std::unexpected(api_failure(code.error()));
    }
    co_return morvaine_api::to_json(*code);
}

boost::asio::awaitable<lib::Answer> account_sign_in_poll(lib::Invocation call) {
    auto read = held_with_pending(call);
    if (!read) {
        co_return std::unexpected(read.error());
    }
    auto& [held, pending] = *read;
    const Reach reach = held.reach();
    const auto polled = co_await poll_sign_in(reach, *pending);
    if (!polled) {
        co_return std::unexpected(api_failure(polled.error()));
    }
    nlohmann::ordered_json out;
    out["status"] = *polled;
    co_return out;
}

lib::Answer account_sign_out(lib::Invocation& call) {
    auto held = held_for(call);
    if (!held) {
        return std::unexpected(held.error());
    }
    clear_sign_in(held->reach());
    return nullptr;
}

}  // namespace account
