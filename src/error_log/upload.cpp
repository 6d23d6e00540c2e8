/*
 * Sends one error report to the service as a background task. The uploader callback spawns a
 * coroutine that looks up the database, the opt-out setting and the key, and ends silently if one
 * of these steps rules the upload out.
 */
#include "error_log/upload.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <nlohmann/json.hpp>

#include "context/identity.h"
#include "morvaine_api/context.h"
#include "platform/os.h"
#include "runtime/async.h"
#include "runtime/json.h"
#include "runtime/managed_state.h"
#include "settings/store.h"

namespace error_log {

// The client id is not part of the body; it goes to the client call separately. The time is the
// one captured at the record call, not the time of sending.
std::string report_body(const Report& report) {
    nlohmann::ordered_json body;
    body["error_code"] = report.error_code;
    body["module"] = report.module;
    body["app_version"] = std::string(context::version);
    body["os"] = std::string(platform::os_name());
    body["reported_at"] = report.reported_at;
    return runtime::json::dump(body);
}

boost::asio::awaitable<void> upload(lib::AppHandle& app, const lib::Services& services, Report report) {
    const auto db = app.states().get<db::Db>();
    const auto context = morvaine_api::context(app, services);
    if (!db || !context) {
        co_return;
    }
    const auto opted_out = settings::get_bool(*db, "error_log_opt_out", false);
    // An unreadable setting counts as opted out, so nothing is sent without a clear answer.
    if (!opted_out || *opted_out) {
        co_return;
    }
    auto key = morvaine_api::api_key(*context->key_cache);
    // Covers both a failed key lookup and a lookup that found no key.
    if (!key || !*key) {
        co_return;
    }
    // Whatever the service answers, nothing more happens: above all, a failed report is never recorded, so an
    // unreachable service cannot start a loop of records and reports.
    (void)co_await context->client.post_error_report(std::move(**key), report.client_id, report_body(report));
}

Uploader uploader(lib::AppHandle& app, const lib::Services& services) {
    if (services.runtime == nullptr) {
        // An empty uploader makes the log write its lines without handing reports over.
        return {};
    }
    // Captures references that the spawned coroutine also keeps, so app and services must outlive
    // the callback and its running uploads. The report is moved into the coroutine, which owns it.
    return [&app, &services](Report report) {
        services.runtime->spawn(upload(app, services, std::move(report)));
    };
}

}  // namespace error_log
