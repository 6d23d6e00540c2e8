#include "friends_playing/commands.h"

#include "friends_playing/roster.h"
#include "morvaine_api/api_key.h"
#include "runtime/invocation.h"
#include "steam_api/web.h"

namespace friends_playing {

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    return {
        runtime::async_row(
            "friends_playing_presence", module_name, {{"scope", runtime::ArgType::text}},
            [deps](runtime::Invocation call) { return friends_playing_presence(deps, std::move(call)); }),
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
    const library::ApiKeySource source = [&cache = deps.key_cache] { return morvaine_api::api_key(cache); };
    auto entries = co_await presence(*db, deps.web, source, *scope);
    if (!entries) {
        co_return std::unexpected(runtime::module_failure(std::string(error_code(entries.error()))));
    }
    co_return runtime::Answer(to_json(*entries));
}

}  // namespace friends_playing
