#pragma once
// The report of one recorded error to the product web service: sent once, never retried, its outcome
// dropped. Nothing is sent when the user opted out or no Steam Web API key is stored.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "error_log/error_log.h"
#include "lib/app_handle.h"
#include "lib/command.h"

namespace error_log {

// {"error_code","module","app_version","os","reported_at"}: no client id (that travels in a header), no
// user name, no error text.
[[nodiscard]] std::string report_body(const Report& report);

// One upload; reaches the database and the key through the application, and ends silently on any failure.
[[nodiscard]] boost::asio::awaitable<void> upload(lib::AppHandle& app, const lib::Services& services,
                                                  Report report);

// The uploader the log calls: starts `upload` as a detached task on the services' runtime. Empty when the
// services have no runtime.
[[nodiscard]] Uploader uploader(lib::AppHandle& app, const lib::Services& services);

}  // namespace error_log
