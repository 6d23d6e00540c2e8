/*
 * Signs in with a device code in two steps that meet in PendingSignIn: start_sign_in requests the
 * code and leaves it there, and poll_sign_in asks the service about it, then stores the token and
 * the account once it is approved.
 */
#include "account/sign_in.h"

namespace account {

boost::asio::awaitable<std::expected<morvaine_api::DeviceCode, morvaine_api::ApiError>> start_sign_in(
    const AccountDeps& deps, PendingSignIn& pending) {
    auto code = co_await deps.client.request_device_code(device_name(deps.db));
    if (code) {
        // A failed request leaves an earlier code in place, so that one can still be polled.
        pending.replace(code->device_code);
    }
    co_return code;
}

boost::asio::awaitable<std::expected<std::string, morvaine_api::ApiError>> poll_sign_in(
    const AccountDeps& deps, PendingSignIn& pending) {
    auto code = pending.code();
    if (!code) {
        co_return "expired";
    }
    auto reply = co_await deps.client.poll_device_token(std::move(*code));
    if (!reply) {
        co_return std::unexpected(std::move(reply.error()));
    }
    if (reply->status == "pending") {
        co_return "pending";
    }
    if (reply->status != "approved" || !reply->token) {
        co_return "expired";
    }
    // Emptied before the token is stored: whatever happens next, this code is used up.
    pending.clear();
    const runtime::Secret token(std::move(*reply->token));
    auto store = deps.keys.set(keychain::kDeviceTokenAccount, token);
    auto stored = co_await std::move(store);
    if (!stored) {
        co_return std::unexpected(morvaine_api::ApiError::key_store(std::move(stored.error())));
    }
    // A failure here leaves the token stored but the code gone: the next poll answers expired,
    // while a later refresh can still fetch the account.
    auto account = co_await deps.client.fetch_account(token);
    if (!account) {
        co_return std::unexpected(std::move(account.error()));
    }
    store_account(deps, *account);
    co_return "approved";
}

}  // namespace account
