#pragma once
// The one-shot web server that receives the browser back from the OpenID provider: a listener on
// 127.0.0.1 at a port the system picks, one connection, one request read until its first line is complete,
// a static page in reply and one event to the page ("auth://signed-in" or "auth://error").

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/system/error_code.hpp>

#include "auth/openid.h"
#include "db/db.h"
#include "morvaine_api/product_deps.h"
#include "runtime/command/app_handle.h"

namespace runtime {
class TaskGroup;
}

namespace auth::local_server {

// How long an attempt waits for the browser, connection and request line together.
inline constexpr std::chrono::seconds kCallbackDeadline{300};
// The most bytes read while waiting for the request line.
inline constexpr std::size_t kRequestLimit = 8192;

inline constexpr std::string_view kSignedInEvent = "auth://signed-in";
inline constexpr std::string_view kErrorEvent = "auth://error";

// What one attempt works with; everything is shared with or owned by the application and outlives it.
struct Attempt {
    runtime::AppHandle& app;
    std::shared_ptr<db::Db> db;
    morvaine_api::ProductDeps product;
    openid::NonceLedger& nonces;
    openid::Provider provider;
};

// Binds the listener on `executor`, spawns the attempt's task in `tasks` and gives the login URL for the
// browser. The task ends with the callback served, with "auth_timeout" at the deadline, or silently when
// `tasks` is stopped; once `tasks` has stopped, the start fails with operation_aborted.
[[nodiscard]] std::expected<std::string, boost::system::error_code> start(
    runtime::TaskGroup& tasks, const boost::asio::any_io_executor& executor, Attempt attempt,
    std::chrono::steady_clock::duration deadline = kCallbackDeadline);

// The complete HTTP reply (status line, headers, page) for the success or the failure page.
[[nodiscard]] std::string page_reply(bool success);

}  // namespace auth::local_server
