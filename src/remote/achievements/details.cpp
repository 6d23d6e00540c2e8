/*
 * Builds the item shown for one unlock from the game's schema file on disk, the community figures
 * passed in and the signed-in user's Steam id. The schema reader walks the key-value tree down to
 * each bit and stores its texts under the stat and bit keys, the same pair that identifies an
 * unlock. The item builder then takes one such entry, or the fallback for an undescribed key, and
 * looks up rarity and points by its api name. Missing parts leave fields empty or at a default
 * instead of failing.
 */
#include "remote/achievements/details.h"

#include <charconv>

#include "db/identity.h"
#include "remote/achievements/keyvalues.h"
#include "remote/text_join.h"
#include "runtime/http/endpoints.h"
#include "runtime/text/percent_encoding.h"

namespace remote::achievements {

namespace {

// A display field: a text, or a map of languages searched for `language`, then English.
std::optional<std::string> localised(const KvMap& display, std::string_view field,
                                     std::string_view language) {
    const KvValue* value = display.find(field);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (const auto* text = value->as_string()) {
        return *text;
    }
    // With english "Win" and german "Sieg" in the map, asking for german gives "Sieg" and asking
    // for french gives "Win".
    if (const auto* languages = value->as_map()) {
        const KvValue* chosen = languages->find(language);
        if (chosen == nullptr) {
            chosen = languages->find("english");
        }
        // English is tried only when the language is absent; a value that is present but not a
        // text gives none.
        if (chosen != nullptr && chosen->as_string() != nullptr) {
            return *chosen->as_string();
        }
    }
    return std::nullopt;
}

// Adds the bits of one stat to `schema`. A bit without an api name is skipped, so an unlock of it
// ends up with the fallback entry.
void read_bits(const KvMap& bits, const std::string& stat_key, std::string_view language, Schema& schema) {
    for (const auto& [bit_key, bit_value] : bits.entries) {
        const KvMap* bit = bit_value.as_map();
        if (bit == nullptr) {
            continue;
        }
        const std::string* api_name = bit->find_string("name");
        if (api_name == nullptr) {
            continue;
        }
        // The api name doubles as the display name until a display map supplies a better one.
        SchemaEntry entry{*api_name, *api_name, std::string(), std::nullopt};
        if (const KvMap* display = bit->find_map("display")) {
            entry.name = localised(*display, "name", language).value_or(*api_name);
            entry.description = localised(*display, "desc", language).value_or(std::string());
            if (const std::string* icon = display->find_string("icon")) {
                entry.icon = *icon;
            }
        }
        schema.entries.insert_or_assign(UnlockKey{stat_key, bit_key}, std::move(entry));
    }
}

}  // namespace

// The key ("2", "5") gives the api name "2_5", so unlocks that share the generic display name
// still carry their keys in the item id.
SchemaEntry fallback_entry(const UnlockKey& key) {
    return SchemaEntry{join_text(key.first, "_", key.second), "Achievement unlocked", std::string(),
                       std::nullopt};
}

Schema schema_achievements(const std::filesystem::path& path, std::string_view language) {
    Schema schema;
    const auto file = read_kv_file(path);
    // Only the first entry in key order (not in file order) describes the game.
    if (!file || file->entries.empty()) {
        return schema;
    }
    const KvMap* game = file->entries.front().value.as_map();
    if (game == nullptr) {
        return schema;
    }
    if (const std::string* name = game->find_string("gamename")) {
        schema.game_name = *name;
    }
    if (const KvMap* stats = game->find_map("stats")) {
        for (const auto& [stat_key, stat_value] : stats->entries) {
            const KvMap* stat = stat_value.as_map();
            if (stat == nullptr) {
                continue;
            }
            if (const KvMap* bits = stat->find_map("bits")) {
                read_bits(*bits, stat_key, language, schema);
            }
        }
    }
    return schema;
}

Achievement build_achievement(const runtime::Endpoints& endpoints, std::uint32_t app_id,
                              const std::optional<std::string>& game, const SchemaEntry& entry,
                              std::int64_t unlocked_secs, const CommunityData& community,
                              const std::optional<std::string>& steam_id) {
    using runtime::Endpoint;
    Achievement item;
    // Built only from the app, the api name and the time, as in "440:WIN:1700000000", so the same
    // unlock read twice gets the same id and merge_recent can drop the repeat.
    item.id = join_text(app_id, ":", entry.api_name, ":", unlocked_secs);
    item.app_id = app_id;
    item.game = game;
    item.api_name = entry.api_name;
    item.name = entry.name;
    item.description = entry.description;
    if (entry.icon) {
        item.icon_url = endpoints.url(Endpoint::steam_media, join_text("/steamcommunity/public/images/apps/",
                                                                       app_id, "/", *entry.icon));
    }
    // Seconds become milliseconds, the unit merge_recent compares with the current time.
    item.unlocked_at = unlocked_secs * 1000;
    if (const auto it = community.percentages.find(entry.api_name); it != community.percentages.end()) {
        item.global_percent = it->second;
    }
    // An achievement can be listed without points; it then still gets the link to its own page,
    // and only an unlisted one falls back to the game's page.
    const auto hunter = community.points.find(entry.api_name);
    if (hunter != community.points.end()) {
        item.points = hunter->second.points;
        item.links.guide =
            endpoints.url(Endpoint::achievement_points,
                          join_text("/apps/", app_id, "/achievements/", hunter->second.achievement_id));
    } else {
        item.links.guide = endpoints.url(Endpoint::achievement_guides, join_text("/steamgame/", app_id));
    }
    // The display name is free text, so it is encoded before it goes into the query.
    item.links.steam_guides = endpoints.url(
        Endpoint::steam_community, join_text("/app/", app_id, "/guides/?searchText=",
                                             runtime::percent_encoding::encode_component(entry.name)));
    item.links.all =
        steam_id ? endpoints.url(Endpoint::steam_community,
                                 join_text("/profiles/", *steam_id, "/stats/", app_id, "/achievements"))
                 : endpoints.url(Endpoint::steam_community, join_text("/stats/", app_id, "/achievements"));
    return item;
}

// The first test covers a failed read, the second a read that found no user.
std::optional<std::string> signed_in_steam_id(db::Db& db) {
    auto user = db::read_user(db);
    if (!user || !*user) {
        return std::nullopt;
    }
    return std::move((*user)->steam_id);
}

}  // namespace remote::achievements
