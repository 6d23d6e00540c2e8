/*
 * Answers the page's two questions about friends in games. Each handler reads its inputs together,
 * parses the scope, then builds a key source on the shared key cache. The presence handler asks
 * the roster on each call. The report handler puts a cache of finished JSON text in front of
 * compute_report; the cache key is the scope with the member ids, so the ids have to be fetched
 * before the cache can be asked.
 */
#include "friends_playing/commands.h"

#include "db/identity.h"
#include "friends_playing/roster.h"
#include "morvaine_api/api_key.h"
#include "runtime/command/invocation.h"
#include "steam_api/web.h"

namespace friends_playing {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    // Each closure keeps its own copy of `deps` and hands the coroutine another, so a suspended
    // call depends on no row or closure, only on the objects that the references inside `Deps`
    // point to.
    return {
        runtime::async_row(
            "friends_playing_presence", "PresenceEntry[]", kModule, {{"scope", runtime::ArgType::text}},
            [deps](runtime::Invocation call) { return friends_playing_presence(deps, std::move(call)); }),
        runtime::async_row(
            "friends_playing_get", "FriendsPlayingReport", kModule,
            {{"scope", runtime::ArgType::text}, {"force", runtime::ArgType::boolean}},
            [deps](runtime::Invocation call) { return friends_playing_get(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<runtime::Answer> friends_playing_presence(Deps deps, runtime::Invocation call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.text("scope"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, scope_text] = *read;
    const auto scope = parse_scope(scope_text);
    if (!scope) {
        co_return std::unexpected(runtime::refusal("invalid_scope"));
    }
    const library::ApiKeySource source = morvaine_api::api_key_source(deps.key_cache);
    auto entries = co_await presence(*db, deps.web, source, *scope);
    if (!entries) {
        co_return std::unexpected(runtime::module_failure(std::string(error_code(entries.error()))));
    }
    co_return runtime::Answer(to_json(*entries));
}

boost::asio::awaitable<runtime::Answer> friends_playing_get(Deps deps, runtime::Invocation call) {
    // The page's arguments first, so that a bad one is refused by its own text.
    auto read = runtime::inputs(call.text("scope"), call.boolean("force"), call.state<db::Db>("db"),
                                call.state<ReportCache>("report_cache"),
                                call.state<crowdsource::LookupPermits>("lookup_permits"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [scope_text, force, db, cache, permits] = *read;
    const auto scope = parse_scope(scope_text);
    if (!scope) {
        co_return std::unexpected(runtime::refusal("invalid_scope"));
    }
    const auto fail = [](const FriendsPlayingError& error) {
        return std::unexpected(runtime::module_failure(std::string(error_code(error))));
    };
    auto user = db::read_user(*db);
    if (!user) {
        co_return fail(FriendsPlayingError(std::move(user.error())));
    }
    if (!*user) {
        co_return fail(FriendsPlayingError(NotSignedIn{}));
    }
    const library::ApiKeySource source = morvaine_api::api_key_source(deps.key_cache);
    auto ids = co_await member_ids(*db, deps.web, source, *scope);
    if (!ids) {
        co_return fail(ids.error());
    }
    // The ids move into the key, so compute_report below reads them from key.second. A changed
    // member list makes another key and therefore misses the cache.
    ReportCache::Key key(*scope, std::move(*ids));
    // `force` skips only the lookup: the new report is still stored and serves later calls that do
    // not force.
    if (!force) {
        if (auto hit = cache->fresh(key, db::unix_now(db->clock()))) {
            co_return runtime::Answer(runtime::Reply::written(std::move(*hit)));
        }
    }
    // Taken before the report's requests start and kept as its fetched_at, so a cached report ages
    // from here.
    const std::int64_t now = db::unix_now(db->clock());
    const ReportDeps report_deps{deps.web, source, deps.region_cache,
                                 crowdsource::Lookup{deps.product, source, *permits}, deps.installed};
    auto report = co_await compute_report(*db, report_deps, **user, key.second, now);
    if (!report) {
        co_return fail(report.error());
    }
    auto answer = write_report(*report);
    // Reached only by a report that succeeded, so a failed recomputation leaves an earlier entry
    // in place. The key moves only now because compute_report was reading its ids by reference.
    cache->store(std::move(key), report->fetched_at, answer);
    co_return runtime::Answer(runtime::Reply::written(std::move(answer)));
}

}  // namespace friends_playing
