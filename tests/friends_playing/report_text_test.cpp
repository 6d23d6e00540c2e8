// friends_playing_get writes its report as text; these hold it to the text that the JSON value of the same
// report gives, which is what the page received before.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "friends_playing/report.h"
#include "runtime/text/json.h"
#include "support/awkward_texts.h"

namespace {

using db::AppMetadata;
using friends_playing::DownloadNeedsSpeedTest;
using friends_playing::DownloadReady;
using friends_playing::DownloadSizeUnknown;
using friends_playing::FriendsPlayingReport;
using friends_playing::PlayingDownload;
using friends_playing::PlayingFriend;
using friends_playing::PlayingGame;
using friends_playing::SizeSource;
using runtime::json::or_null;

// Checks the text from write_report against a second rendering of the same report, built as an
// ordered JSON value and dumped. value_text walks the report and uses price_value and
// download_value for the optional parts. ordered_json keeps keys in the order they are first
// assigned, so the order of the assignments in these helpers is part of what is compared and must
// follow the answer's order. The test feeds both renderings ordinary reports, numeric limits and
// awkward texts, and expects equal strings.
nlohmann::ordered_json price_value(const AppMetadata& r) {
    nlohmann::ordered_json o;
    o["app_id"] = r.app_id;
    o["is_multiplayer"] = or_null(r.is_multiplayer);
    o["category_ids"] = or_null(r.category_ids);
    o["fetched_at"] = r.fetched_at;
    o["price_cents"] = or_null(r.price_cents);
    o["price_currency"] = or_null(r.price_currency);
    o["discount_percent"] = or_null(r.discount_percent);
    o["price_fetched_at"] = or_null(r.price_fetched_at);
    o["cover_url"] = or_null(r.cover_url);
    o["header_url"] = or_null(r.header_url);
    o["tag_ids"] = or_null(r.tag_ids);
    o["hero_url"] = or_null(r.hero_url);
    o["price_region"] = or_null(r.price_region);
    return o;
}

// The keys depend on the form held: a ready download has four, one that needs a speed test lacks
// the estimate, and one of unknown size has the status alone. Missing values are left out here,
// not written as null.
nlohmann::ordered_json download_value(const PlayingDownload& download) {
    const auto source = [](SizeSource s) { return s == SizeSource::crowd ? "crowd" : "requirement"; };
    nlohmann::ordered_json out;
    if (const auto* ready = std::get_if<DownloadReady>(&download)) {
        out["status"] = "ready";
        out["size_bytes"] = ready->size_bytes;
        out["size_source"] = source(ready->size_source);
        out["estimate_seconds"] = ready->estimate_seconds;
    } else if (const auto* needs = std::get_if<DownloadNeedsSpeedTest>(&download)) {
        out["status"] = "needs_speed_test";
        out["size_bytes"] = needs->size_bytes;
        out["size_source"] = source(needs->size_source);
    } else {
        out["status"] = "size_unknown";
    }
    return out;
}

// The report as a JSON value, member by member in the answer's order.
std::string value_text(const FriendsPlayingReport& report) {
    // Made as an array explicitly, because a default value would be dumped as null when the report
    // has no games. The friends list below needs the same for a game without friends.
    auto games = nlohmann::ordered_json::array();
    for (const auto& game : report.games) {
        auto friends = nlohmann::ordered_json::array();
        for (const auto& f : game.friends) {
            nlohmann::ordered_json o;
            o["steam_id"] = f.steam_id;
            o["persona_name"] = f.persona_name;
            o["avatar_url"] = f.avatar_url;
            o["last_played"] = or_null(f.last_played);
            o["minutes_2weeks"] = f.minutes_2weeks;
            o["playtime_minutes"] = f.playtime_minutes;
            o["playing_now"] = f.playing_now;
            friends.push_back(std::move(o));
        }
        nlohmann::ordered_json g;
        g["app_id"] = game.app_id;
        g["name"] = game.name;
        g["friends"] = std::move(friends);
        g["minutes_2weeks"] = game.minutes_2weeks;
        g["owned"] = game.owned;
        g["installed"] = game.installed;
        g["update_pending"] = game.update_pending;
        // An absent price keeps its key and is written as null. Both branches of the conditional
        // must have one type, hence the explicit ordered_json around nullptr.
        g["price"] = game.price ? price_value(*game.price) : nlohmann::ordered_json(nullptr);
        g["download"] = game.download ? download_value(*game.download) : nlohmann::ordered_json(nullptr);
        g["cover_url"] = or_null(game.cover_url);
        g["header_url"] = or_null(game.header_url);
        games.push_back(std::move(g));
    }
    nlohmann::ordered_json out;
    out["games"] = std::move(games);
    out["friend_count"] = report.friend_count;
    nlohmann::ordered_json hidden;
    // The count is taken from its own field, not from the length of the names, and the two may
    // differ, as they can in the awkward report below.
    hidden["count"] = report.hidden_count;
    hidden["names"] = report.hidden_names;
    out["hidden_friends"] = std::move(hidden);
    out["failed_friends"] = report.failed_count;
    out["fetched_at"] = report.fetched_at;
    // Broken UTF-8 also passes through here. The library's own dump() throws on it by default, so
    // replacing this call with that one would end the awkward case in an exception.
    return runtime::json::dump(out);
}

// Leaves the flags, price, download and image URLs at the defaults of PlayingGame, so a bare game
// tests how those are written too.
PlayingGame game(std::uint32_t app_id, std::string name, std::vector<PlayingFriend> friends) {
    PlayingGame g;
    g.app_id = app_id;
    g.name = std::move(name);
    g.friends = std::move(friends);
    return g;
}

TEST(FriendsPlayingAnswerText, EqualsTheValuesText) {
    constexpr auto kU32Max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto kU64Max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto kI64Min = std::numeric_limits<std::int64_t>::min();
    constexpr auto kI64Max = std::numeric_limits<std::int64_t>::max();
    const auto& texts = test_support::awkward_texts();

    // Every text of the report in turn one of the awkward ones; the downloads and prices cycle through
    // their forms.
    const PlayingDownload downloads[] = {DownloadReady{kU64Max, SizeSource::crowd, 0},
                                         DownloadNeedsSpeedTest{1, SizeSource::requirement},
                                         DownloadReady{5'000'000'000, SizeSource::requirement, 471},
                                         DownloadNeedsSpeedTest{0, SizeSource::crowd}, DownloadSizeUnknown{}};
    // The negative fetched_at checks that the sign is written, and the hidden names are the
    // awkward texts themselves.
    FriendsPlayingReport awkward{{}, 9, 2, texts, 1, -7};
    std::uint32_t app_id = 0;
    for (const auto& text : texts) {
        ++app_id;
        // The first friend has no last_played and carries the text in all three string fields. The
        // second has a negative last_played, and the cast there is needed because negating the
        // unsigned app_id would wrap to a large positive number.
        auto g = game(app_id, text,
                      {{std::nullopt, text, text, text, app_id, app_id * 3, app_id % 2 == 0},
                       {-static_cast<std::int64_t>(app_id), "76561198000000002", "b", "", 0, 0, false}});
        g.minutes_2weeks = app_id;
        // The divisors 2, 3 and 4 make the three flags change at different steps, so two of them
        // swapped in the writer would show up.
        g.owned = app_id % 2 == 0;
        g.installed = app_id % 3 == 0;
        g.update_pending = app_id % 4 == 0;
        // Odd ids get a price and even ids keep null, so both forms appear among the awkward
        // texts.
        if (app_id % 2 == 1) {
            g.price = AppMetadata{app_id, app_id % 3 == 0, text, -1,   1999, text,
                                  -15,    std::nullopt,    text, text, text, text,
                                  text};
        }
        if (app_id % 6 != 0) {
            // The array has five entries, so id 4 takes the unknown size and id 5 wraps round to
            // the first entry. Every sixth id has no download, which covers null as well.
            g.download = downloads[app_id % std::size(downloads)];
        }
        g.cover_url = text;
        g.header_url = app_id % 2 == 0 ? std::optional<std::string>(text) : std::nullopt;
        awkward.games.push_back(std::move(g));
    }

    // The unsigned counts hold the largest 64-bit value, which would come out wrong if it were
    // written through a signed type.
    FriendsPlayingReport limits{{}, kU64Max, kU64Max, {}, kU64Max, kI64Max};
    auto big = game(kU32Max, "x", {{kI64Min, "1", "n", "a", kU32Max, kU32Max, true}});
    big.minutes_2weeks = kU64Max;
    big.price = AppMetadata{kU32Max,
                            std::nullopt,
                            std::nullopt,
                            kI64Min,
                            kI64Max,
                            std::nullopt,
                            std::numeric_limits<std::int32_t>::min(),
                            kI64Min,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt};
    // big is moved from here and must not be used afterwards.
    limits.games.push_back(std::move(big));

    FriendsPlayingReport plain{{}, 1, 0, {}, 0, 1'700'000'000};
    auto owned =
        game(570, "Dota 2", {{1'699'999'000, "76561198000000003", "Ann", "https://a/b.jpg", 60, 900, false}});
    owned.owned = owned.installed = true;
    owned.minutes_2weeks = 60;
    plain.games.push_back(std::move(owned));
    // A game with no friends, price or download: its friends must be written as an empty array and
    // the optional parts as null.
    plain.games.push_back(game(730, "Counter-Strike 2", {}));

    const struct {
        const char* what;
        FriendsPlayingReport report;
    } cases[] = {
        {"an empty group", {{}, 0, 0, {}, 0, 1'700'000'000}},
        {"an owned installed game and a bare one", plain},
        {"limits and a price of nulls", limits},
        {"escapes, text beyond ASCII and broken UTF-8 in every text", awkward},
    };
    for (const auto& c : cases) {
        // Adds the name of the case to a failure message, since the loop would otherwise not tell
        // which report differed.
        SCOPED_TRACE(c.what);
        // Compares strings, not parsed values, so key order, escapes and number formatting all
        // have to agree.
        EXPECT_EQ(friends_playing::write_report(c.report), value_text(c.report));
    }
}

}  // namespace
