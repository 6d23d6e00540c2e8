/*
 * Answers the account commands by joining the application's database, a service client built for
 * the call and the given deps into the AccountDeps that the account functions take. Each handler
 * opens these stores first and refuses the call when no database is managed. The two sign-in
 * commands also need the PendingSignIn state, where start leaves the device code that poll picks
 * up.
 */
#include "account/commands.h"

#include <tuple>

#include <nlohmann/json.hpp>

#include "account/sign_in.h"
#include "morvaine_api/error.h"
#include "runtime/command/invocation.h"
#include "steam_api/web.h"

namespace account {

namespace {

// What the account's stores refer to for one call: the database kept open, the service client, and the
// deps, which outlive both.
struct OwnedStores {
    std::shared_ptr<db::Db> db;
    morvaine_api::Client client;
    runtime::AppHandle& app;
    Deps deps;

    // The result refers to db and client inside this object, so take it once the object is in its
    // final place and keep the object alive until the work ends. After a move, the client
    // reference would still point at the moved-from object.
    [[nodiscard]] AccountDeps account_deps() {
        return AccountDeps{app, *db, deps.keys, deps.features, client};
    }
};

std::optional<OwnedStores> own_stores(runtime::AppHandle& app, const Deps& deps) {
    auto db = app.states().get<db::Db>();
    if (!db) {
        return std::nullopt;
    }
    return OwnedStores{std::move(db), morvaine_api::Client(deps.web.http, deps.web.endpoints), app, deps};
}

runtime::Input<OwnedStores> own_stores_for(const runtime::Invocation& call, const Deps& deps) {
    auto opened = own_stores(call.app(), deps);
    if (!opened) {
        return std::unexpected(
            runtime::refusal(runtime::texts::state_not_managed(call.command(), "account")));
    }
    return std::move(*opened);
}

// The account and the sign-in waiting for approval, which the device-code commands work on together.
runtime::Input<std::tuple<OwnedStores, std::shared_ptr<PendingSignIn>>> with_pending(
    const runtime::Invocation& call, const Deps& deps) {
    return runtime::inputs(own_stores_for(call, deps), call.state<PendingSignIn>("pending"));
}

// Carries the error's code text to the caller; only the two sign-in commands use it, since refresh
// and sign-out return no error.
runtime::Failure api_failure(const morvaine_api::ApiError& error) {
    return runtime::module_failure(std::string(morvaine_api::error_code(error)));
}

}  // namespace

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::async_row;
    using runtime::Invocation;
    using runtime::kNeverRecorded;
    // The rows outlive this call, so each lambda holds its own copy of deps. The coroutines take
    // deps and call by value because a reference parameter could dangle while they are suspended.
    return {
        async_row("account_sign_out", "null", kNeverRecorded, {},
                  [deps](Invocation call) { return account_sign_out(deps, std::move(call)); }),
        async_row("account_status", "AccountStatus", kNeverRecorded, {},
                  [deps](Invocation call) { return account_status(deps, std::move(call)); }),
        async_row("account_sign_in_start", "DeviceCode", kModule, {},
                  [deps](Invocation call) { return account_sign_in_start(deps, std::move(call)); }),
        async_row("account_sign_in_poll", "{ status: PollStatus }", kModule, {},
                  [deps](Invocation call) { return account_sign_in_poll(deps, std::move(call)); }),
        async_row("account_refresh", "null", kNeverRecorded, {},
                  [deps](Invocation call) { return account_refresh(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<runtime::Answer> account_status(Deps deps, runtime::Invocation call) {
    auto opened = own_stores_for(call, deps);
    if (!opened) {
        co_return std::unexpected(opened.error());
    }
    co_return co_await status(*opened->db, deps.keys, deps.features);
}

boost::asio::awaitable<runtime::Answer> account_refresh(Deps deps, runtime::Invocation call) {
    auto opened = own_stores_for(call, deps);
    if (!opened) {
        co_return std::unexpected(opened.error());
    }
    const AccountDeps account_deps = opened->account_deps();
    // The null answer tells only that the attempt ended: without a token or after a 503 no event
    // goes out, while success and a 401 both emit account-changed.
    co_await refresh(account_deps);
    co_return nullptr;
}

boost::asio::awaitable<runtime::Answer> account_sign_in_start(Deps deps, runtime::Invocation call) {
    auto read = with_pending(call, deps);
    if (!read) {
        co_return std::unexpected(read.error());
    }
    // Both names refer into read, which stays in the coroutine's frame, so the database, client
    // and pending state live through the await below.
    auto& [opened, pending] = *read;
    const AccountDeps account_deps = opened.account_deps();
    const auto code = co_await start_sign_in(account_deps, *pending);
    if (!code) {
        co_return std::unexpected(api_failure(code.error()));
    }
    co_return morvaine_api::to_json(*code);
}

boost::asio::awaitable<runtime::Answer> account_sign_in_poll(Deps deps, runtime::Invocation call) {
    auto read = with_pending(call, deps);
    if (!read) {
        co_return std::unexpected(read.error());
    }
    auto& [opened, pending] = *read;
    const AccountDeps account_deps = opened.account_deps();
    const auto polled = co_await poll_sign_in(account_deps, *pending);
    if (!polled) {
        co_return std::unexpected(api_failure(polled.error()));
    }
    nlohmann::ordered_json out;
    // One of pending, approved or expired; a failed request or key-store write has already left as
    // a failure above.
    out["status"] = *polled;
    co_return out;
}

boost::asio::awaitable<runtime::Answer> account_sign_out(Deps deps, runtime::Invocation call) {
    auto opened = own_stores_for(call, deps);
    if (!opened) {
        co_return std::unexpected(opened.error());
    }
    const AccountDeps account_deps = opened->account_deps();
    // Makes no request to the service, and the answer is null even when the token could not be
    // deleted, since that result is dropped.
    co_await clear_sign_in(account_deps);
    co_return nullptr;
}

}  // namespace account
