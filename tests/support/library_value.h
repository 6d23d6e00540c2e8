#pragma once
// library_get's answer built as a JSON value, member by member, the way the answer was made before it was
// written straight to text: the reference its text is held to, and the slower path the bridge benchmark
// times beside it.

#include <nlohmann/json.hpp>

#include "library/owned_games.h"
#include "runtime/text/json.h"

namespace test_support {

inline nlohmann::ordered_json library_value(const library::OwnedLibrary& library) {
    auto games = runtime::json::array_of(library.games, [](const auto& g) {
        nlohmann::ordered_json o;
        o["app_id"] = g.app_id;
        o["name"] = g.name;
        o["playtime_minutes"] = g.playtime_minutes;
        o["icon_url"] = runtime::json::or_null(g.icon_url);
        o["fetched_at"] = g.fetched_at;
        o["last_played"] = runtime::json::or_null(g.last_played);
        o["playtime_2weeks"] = g.playtime_2weeks;
        return o;
    });
    nlohmann::ordered_json out;
    out["games"] = std::move(games);
    out["fetched_at"] = library.fetched_at;
    out["source"] = library::to_string(library.source);
    return out;
}

}  // namespace test_support
