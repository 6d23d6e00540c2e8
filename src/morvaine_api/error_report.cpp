#include "morvaine_api/error_report.h"

#include <nlohmann/json.hpp>

#include "context/identity.h"
#include "db/db.h"
#include "platform/os.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "runtime/command/managed_state.h"
#include "runtime/text/json.h"
#include "settings/store.h"

namespace morvaine_api {

std::string error_report_body(const error_log::Report& report) {
    nlohmann::ordered_json body;
    body["error_code"] = report.error_code;
    body["module"] = report.module;
    body["app_version"] = std::string(context::kVersion);
    body["os"] = std::string(platform::os_name());
    body["reported_at"] = report.reported_at;
    return runtime::json::dump(body);
}

boost::asio::awaitable<void> send_error_report(runtime::AppHandle& app, ProductDeps deps,
                                               error_log::Report report) {
    const auto db = app.states().get<db::Db>();
    if (!db) {
        co_return;
    }
    const auto opted_out = settings::get_bool(*db, "error_log_opt_out");
    if (!opted_out || *opted_out) {
        co_return;
    }
    auto key = co_await async_api_key(deps.key_cache);
    if (!key || !*key) {
        co_return;
    }
    // Whatever the service answers, nothing more happens: above all, a failed report is never recorded, so an
    // unreachable service cannot start a loop of records and reports.
    (void)co_await deps.client.post_error_report(std::move(**key), report.client_id,
                                                 error_report_body(report));
}

error_log::Uploader error_reporter(runtime::AppHandle& app, const ProductDeps& deps,
                                   runtime::TaskGroup& tasks) {
    return [&app, deps, &tasks](error_log::Report report) {
        // Refused only at the exit, once the group has stopped: a report is best effort, and the line is
        // in the log already.
        (void)tasks.spawn(send_error_report(app, deps, std::move(report)));
    };
}

}  // namespace morvaine_api
