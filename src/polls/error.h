#pragma once
// The polls module's error. Only the service's refusals with a reason, transport failures and unexpected
// statuses are written to the error log, and always under one code, so that a reason text chosen by the
// service never becomes a code of the log.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/command/command.h"

namespace polls {

inline constexpr std::string_view kModule = "polls";
// The code every recorded poll failure is written under.
inline constexpr std::string_view kRecordedCode = "poll_error";

// No device token in the key store, or the key store failed.
struct AccountRequired {};
// 401: the device token is no longer accepted.
struct AccountRevoked {};
// 404, or a poll id that cannot name a poll.
struct NotFound {};
// 403.
struct Forbidden {};
// 400 with the service's reason ("invalid" when it gave none).
struct Rejected {
    std::string reason;
};
// No reply, or a reply body that is not JSON.
struct Network {};
// Any other status outside 200-299.
struct Status {
    std::uint16_t status = 0;
};

using PollError =
    std::variant<AccountRequired, AccountRevoked, NotFound, Forbidden, Rejected, Network, Status>;

// "account_required", "account_revoked", "not_found", "forbidden", the reason itself, "network_error",
// "poll_error_<status>".
[[nodiscard]] std::string error_code(const PollError& error);
// True for Rejected, Network and Status.
[[nodiscard]] bool is_recorded(const PollError& error);
// The command's rejection: the code text, recorded as "poll_error" when is_recorded says so.
[[nodiscard]] runtime::Failure failure(const PollError& error);

}  // namespace polls
