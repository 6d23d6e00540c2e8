#pragma once
// The report of one recorded error to the product web service: sent once, never retried, its outcome
// dropped. Nothing is sent when the user opted out or no Steam Web API key is stored.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "error_log/error_log.h"
#include "morvaine_api/product_deps.h"
#include "runtime/command/app_handle.h"

namespace runtime {
class TaskGroup;
}

namespace morvaine_api {

// {"error_code","module","app_version","os","reported_at"}: no client id (that travels in a header), no
// user name, no error text.
[[nodiscard]] std::string error_report_body(const error_log::Report& report);

// One report; reads the database through the application and the key through `deps`, and ends
// silently on any failure.
[[nodiscard]] boost::asio::awaitable<void> send_error_report(runtime::AppHandle& app, ProductDeps deps,
                                                             error_log::Report report);

// The log's uploader: starts `send_error_report` as a task of `tasks`. `app`, `tasks` and what `deps`
// refers to must outlive the runtime's tasks.
[[nodiscard]] error_log::Uploader error_reporter(runtime::AppHandle& app, const ProductDeps& deps,
                                                 runtime::TaskGroup& tasks);

}  // namespace morvaine_api
