/*
 * Answers the page's poll commands and its store search. A poll command reads its arguments from
 * the invocation, builds a JSON body if it needs one, passes it through `with_me` and sends it
 * with `request`; `answer` turns the result into the reply. Suggest, ballot and report finish in
 * `send_for_poll`, which checks the id late, while get and close check it themselves. The store
 * search bypasses the poll service: it asks the Steam store and rebuilds each usable item as an id
 * and a name.
 */
#include "polls/commands.h"

#include <array>
#include <utility>

#include "db/db.h"
#include "polls/request.h"
#include "runtime/command/invocation.h"
#include "runtime/http/url.h"
#include "runtime/text/json.h"
#include "runtime/text/unicode.h"
#include "steam_local/commands.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace polls {

namespace {

using runtime::ArgType;
using runtime::Invocation;

constexpr std::string_view kStoreSearchPath = "/api/storesearch/";

// Success passes through unchanged and an error goes through `failure`, so the poll requests share
// one mapping to the page's errors.
runtime::Answer answer(PollResult result) {
    if (!result) {
        return std::unexpected(failure(result.error()));
    }
    return runtime::Answer(std::move(*result));
}

// The reply for a malformed poll id, given without sending a request. It is built from the same
// NotFound error type that `failure` maps elsewhere.
runtime::Answer not_found() {
    return std::unexpected(failure(PollError(NotFound{})));
}

// "/" + the id; only ever called with an id that passed valid_poll_id, so nothing needs encoding.
std::string poll_suffix(const std::string& poll_id, std::string_view tail = "") {
    // For an id P and the tail "/ballot" this gives "/P/ballot"; the tail brings its own slash.
    std::string suffix = "/";
    suffix += poll_id;
    suffix += tail;
    return suffix;
}

// Sends a body built for the poll `poll_id`; the id is checked only now, after the body (and its database
// reads) exist, as the service's other clients do.
boost::asio::awaitable<runtime::Answer> send_for_poll(const Deps& deps, std::string method,
                                                      const std::string& poll_id, std::string_view tail,
                                                      nlohmann::ordered_json body) {
    // `deps` and `poll_id` are references into the calling command's frame. That frame outlives
    // this coroutine because each caller awaits it at once; starting it detached would leave them
    // dangling.
    if (!valid_poll_id(poll_id)) {
        co_return not_found();
    }
    std::optional<nlohmann::ordered_json> sent = std::move(body);
    auto result =
        co_await request(deps.product, std::move(method), poll_suffix(poll_id, tail), std::move(sent));
    co_return answer(std::move(result));
}

// Makes a row from a command coroutine. The lambda is not a coroutine itself: it copies its
// captured `deps` into the command's parameter, so a suspended command does not rely on the
// lambda's captures.
template <class Body>
// NOLINTNEXTLINE(performance-unnecessary-value-param): the arguments are moved into the row
runtime::CommandRow row(std::string_view name, std::string_view reply, std::vector<runtime::ArgSpec> args,
                        const Deps& deps, Body body) {
    return runtime::async_row(name, reply, kModule, std::move(args),
                              [deps, body](Invocation call) { return body(deps, std::move(call)); });
}

}  // namespace

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    // The argument names in these rows must match the strings the commands read, such as "pollId"
    // in `poll_get`; a rename has to be made in both places.
    const runtime::ArgSpec poll_id{"pollId", ArgType::text};
    return {
        row("polls_list", "Poll[]", {}, deps, polls_list),
        row("poll_get", "Poll", {poll_id}, deps, poll_get),
        row("poll_create", "Poll", {{"input", ArgType::json}}, deps, poll_create),
        row("poll_suggest", "Poll", {poll_id, {"appId", ArgType::u32}, {"name", ArgType::text}}, deps,
            poll_suggest),
        row("poll_ballot", "Poll", {poll_id, {"appIds", ArgType::u32_list}}, deps, poll_ballot),
        row("poll_report", "Poll", {poll_id, {"appIds", ArgType::u32_list}}, deps, poll_report),
        row("poll_close", "Poll", {poll_id}, deps, poll_close),
        row("store_search", "StoreHit[]", {{"term", ArgType::text}}, deps, store_search),
    };
}

boost::asio::awaitable<runtime::Answer> polls_list(Deps deps, Invocation /*call*/) {
    auto result = co_await request(deps.product, "GET", "", std::nullopt);
    co_return answer(std::move(result));
}

boost::asio::awaitable<runtime::Answer> poll_get(Deps deps, Invocation call) {
    auto poll_id = call.text("pollId");
    if (!poll_id) {
        co_return std::unexpected(std::move(poll_id.error()));
    }
    // There is no body to build, so a bad id ends the command before anything else is done.
    if (!valid_poll_id(*poll_id)) {
        co_return not_found();
    }
    auto result = co_await request(deps.product, "GET", poll_suffix(*poll_id), std::nullopt);
    co_return answer(std::move(result));
}

boost::asio::awaitable<runtime::Answer> poll_create(Deps deps, Invocation call) {
    // The database and the argument are gathered in one step; if either is missing, the command
    // ends before a body exists.
    auto read = runtime::inputs(call.state<db::Db>("db"), call.arg("input", runtime::args::any));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, input] = *read;
    // The page's input becomes the body as it came. Its shape is not checked here, so a wrong one
    // is left to `with_me` and the service.
    std::optional<nlohmann::ordered_json> body = nlohmann::ordered_json(input);
    with_me(*db, *body);
    auto result = co_await request(deps.product, "POST", "", std::move(body));
    co_return answer(std::move(result));
}

boost::asio::awaitable<runtime::Answer> poll_suggest(Deps deps, Invocation call) {
    auto read =
        runtime::inputs(call.state<db::Db>("db"), call.text("pollId"), call.u32("appId"), call.text("name"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, poll_id, app_id, name] = *read;
    // For app 10 named "X" the body is {"option":{"appId":10,"name":"X"}} before `with_me` gets
    // it.
    nlohmann::ordered_json option;
    option["appId"] = app_id;
    option["name"] = std::move(name);
    nlohmann::ordered_json body;
    body["option"] = std::move(option);
    with_me(*db, body);
    co_return co_await send_for_poll(deps, "POST", poll_id, "/options", std::move(body));
}

boost::asio::awaitable<runtime::Answer> poll_ballot(Deps deps, Invocation call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.text("pollId"), call.u32_list("appIds"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, poll_id, app_ids] = *read;
    nlohmann::ordered_json body;
    // An empty list is not refused: it goes out as an empty array.
    body["appIds"] = app_ids;
    with_me(*db, body);
    // PUT, where a suggestion uses POST: under HTTP's rules, repeating the same PUT is meant to
    // have the effect of sending it once.
    co_return co_await send_for_poll(deps, "PUT", poll_id, "/ballot", std::move(body));
}

boost::asio::awaitable<runtime::Answer> poll_report(Deps deps, Invocation call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.text("pollId"), call.u32_list("appIds"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, poll_id, app_ids] = *read;
    // Two sources feed the report: the owned ids come from the database, the installed ones from a
    // scan that this coroutine awaits. `report_body` combines both with the ids the page asked
    // about. A malformed poll id is noticed only after this work, in `send_for_poll`.
    const auto owned = owned_app_ids(*db);
    const auto games = co_await steam_local::installed_games_task(deps.product.runtime);
    const auto installed = fully_installed_ids(games);
    auto body = report_body(app_ids, owned, installed);
    with_me(*db, body);
    co_return co_await send_for_poll(deps, "PUT", poll_id, "/report", std::move(body));
}

boost::asio::awaitable<runtime::Answer> poll_close(Deps deps, Invocation call) {
    auto poll_id = call.text("pollId");
    if (!poll_id) {
        co_return std::unexpected(std::move(poll_id.error()));
    }
    // Closing needs neither the database nor a body, so the id can be checked straight away.
    if (!valid_poll_id(*poll_id)) {
        co_return not_found();
    }
    // No body at all: Content-Length 0 and no Content-Type.
    auto result = co_await request(deps.product, "POST", poll_suffix(*poll_id, "/close"), std::nullopt);
    co_return answer(std::move(result));
}

boost::asio::awaitable<runtime::Answer> store_search(Deps deps, Invocation call) {
    auto term = call.text("term");
    if (!term) {
        co_return std::unexpected(std::move(term.error()));
    }
    const std::string trimmed(runtime::unicode::trim(*term));
    // The size is in bytes: "a" gets an empty list without a request, while a single Chinese
    // character, three bytes in UTF-8, is searched for.
    if (trimmed.size() < 2) {
        co_return runtime::Answer(nlohmann::ordered_json::array());
    }
    // Language and country are fixed, so the hits do not follow the user's own settings.
    const std::array<runtime::url::QueryParam, 3> query{{{"term", trimmed}, {"l", "english"}, {"cc", "US"}}};
    const auto& web = deps.product.web;
    runtime::HttpRequest get(
        runtime::url::with_query(web.endpoints.url(runtime::Endpoint::steam_store, kStoreSearchPath), query));
    auto reply = co_await web.http.send(std::move(get));
    // The store answers its errors in JSON too; the body is read whatever the status.
    const auto parsed = reply ? runtime::json::parse(reply->body, runtime::json::Duplicates::keep_last)
                              : std::optional<nlohmann::json>();
    // A failed send and a body that is not JSON both end here, as the same network error.
    if (!parsed) {
        co_return std::unexpected(failure(PollError(Network{})));
    }
    nlohmann::ordered_json hits = nlohmann::ordered_json::array();
    // Valid JSON of another shape, such as an object without an `items` array, counts as no hits,
    // not as an error.
    if (!parsed->is_object()) {
        co_return runtime::Answer(std::move(hits));
    }
    const auto items = parsed->find("items");
    if (items == parsed->end() || !items->is_array()) {
        co_return runtime::Answer(std::move(hits));
    }
    // Items that `store_search_hit` cannot use are skipped, so one odd entry does not spoil the
    // search. The rest keep the store's order.
    for (const auto& item : *items) {
        if (auto hit = store_search_hit(item)) {
            nlohmann::ordered_json out;
            out["appId"] = hit->app_id;
            out["name"] = std::move(hit->name);
            hits.push_back(std::move(out));
        }
    }
    co_return runtime::Answer(std::move(hits));
}

}  // namespace polls
