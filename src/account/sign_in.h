#pragma once
// The device-code sign-in to the product account: the page asks for a code, the user approves it on
// another screen, and the page polls until the service says approved. The back end keeps only the latest
// code and no timer of its own.
//
//   no code --start--> code --poll "pending"/other--> code
//                      code --poll "approved" + token--> no code, token stored, account published

#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "account/account.h"
#include "morvaine_api/error.h"

namespace account {

// Asks the service for a code under this machine's name and keeps it as the pending sign-in.
[[nodiscard]] boost::asio::awaitable<std::expected<morvaine_api::DeviceCode, morvaine_api::ApiError>>
start_sign_in(const AccountDeps& deps, PendingSignIn& pending);

// "pending", "approved" or "expired"; without a pending code "expired" and nothing is sent.
[[nodiscard]] boost::asio::awaitable<std::expected<std::string, morvaine_api::ApiError>> poll_sign_in(
    const AccountDeps& deps, PendingSignIn& pending);

}  // namespace account
