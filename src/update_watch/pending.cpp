/*
 * Turns scanned Steam and Battle.net games into keyed pending updates, drops those already
 * announced, words the notification and converts the announced keys to and from their stored JSON
 * text. The functions share no state: what one pass hands to the next is the stored key list. That
 * list puts Steam keys ahead of Battle.net keys, an order announced_text writes and
 * with_steam_announced relies on.
 */
#include "update_watch/pending.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"

namespace update_watch {

namespace {

// Keeps both stores apart in one list: a Steam key starts with the digits of its app id, so it
// cannot begin with this.
constexpr std::string_view kBattlenetKeyPrefix = "bnet:";

}  // namespace

std::optional<PendingUpdate> pending_steam_update(const steam_local::InstalledSteamGame& game) {
    // The flags are a bit set: 6 (4 + 2) has the update bit and passes, 4 alone does not.
    if (!game.fully_installed || !game.build_id || (game.state_flags & kStateUpdateRequired) == 0) {
        return std::nullopt;
    }
    std::string name = game.name.empty() ? "App " + std::to_string(game.app_id) : game.name;
    // The build id is part of the key, so app 10 at build 7 gives "10:7" and a different build id
    // counts as not yet announced.
    return PendingUpdate{std::to_string(game.app_id) + ":" + std::to_string(*game.build_id), std::move(name),
                         game.app_id};
}

std::vector<PendingUpdate> pending_battlenet_updates(std::span<const battlenet::BattlenetGame> games) {
    std::vector<PendingUpdate> pending;
    for (const auto& game : games) {
        if (game.update_pending) {
            pending.push_back(PendingUpdate{
                std::string(kBattlenetKeyPrefix) + game.uid + ":" + game.build_config, game.name, 0});
        }
    }
    return pending;
}

std::vector<PendingUpdate> unnotified(std::span<const PendingUpdate> pending,
                                      std::span<const std::string> announced) {
    std::vector<PendingUpdate> fresh;
    for (const auto& update : pending) {
        if (std::find(announced.begin(), announced.end(), update.key) == announced.end()) {
            fresh.push_back(update);
        }
    }
    return fresh;
}

std::optional<Summary> summary_text(std::span<const PendingUpdate> updates) {
    if (updates.empty()) {
        return std::nullopt;
    }
    if (updates.size() == 1) {
        return Summary{"Update available", updates.front().name};
    }
    std::string body;
    // With five updates this is 3, and the body reads "A, B, C and 2 more"; with two or three the
    // tail is left out.
    const std::size_t shown = std::min<std::size_t>(updates.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        body += (i == 0 ? "" : ", ") + updates[i].name;
    }
    if (updates.size() > shown) {
        body += " and " + std::to_string(updates.size() - shown) + " more";
    }
    return Summary{std::to_string(updates.size()) + " game updates available", std::move(body)};
}

std::vector<std::string> parse_announced(const std::optional<std::string>& stored) {
    if (!stored) {
        return {};
    }
    const auto value = runtime::json::parse(*stored, runtime::json::Duplicates::keep_last);
    if (!value || !value->is_array()) {
        return {};
    }
    std::vector<std::string> keys;
    for (const auto& item : *value) {
        if (!item.is_string()) {
            // One item of another type discards the keys read so far too, so everything pending
            // counts as new.
            return {};
        }
        keys.push_back(item.get<std::string>());
    }
    return keys;
}

std::vector<std::string> with_steam_announced(std::span<const std::string> known,
                                              std::span<const PendingUpdate> steam) {
    // Without a Battle.net key this is known.end(): the whole list is copied first and the new
    // keys go last.
    const auto first_battlenet = std::find_if(known.begin(), known.end(), [](const std::string& key) {
        return key.starts_with(kBattlenetKeyPrefix);
    });
    std::vector<std::string> keys(known.begin(), first_battlenet);
    // Filtering again keeps a known key from being added twice. Known "10:7", "bnet:x:1" with
    // Steam updates 10:7 and 20:3 gives "10:7", "20:3", "bnet:x:1".
    for (const auto& update : unnotified(steam, known)) {
        keys.push_back(update.key);
    }
    keys.insert(keys.end(), first_battlenet, known.end());
    return keys;
}

std::string announced_text(std::span<const std::string> keys) {
    auto array = nlohmann::json::array();
    for (const auto& key : keys) {
        array.push_back(key);
    }
    // Keys are valid UTF-8 already; the writer replaces anything else rather than failing.
    return runtime::json::dump(array);
}

// Builds the list from the pending updates alone, so a key that is no longer pending drops out.
std::string announced_text(std::span<const PendingUpdate> steam, std::span<const PendingUpdate> battlenet) {
    std::vector<std::string> keys;
    for (const auto& update : steam) {
        keys.push_back(update.key);
    }
    for (const auto& update : battlenet) {
        keys.push_back(update.key);
    }
    return announced_text(keys);
}

}  // namespace update_watch
