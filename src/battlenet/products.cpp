/*
 * Keeps a compile-time table of Battle.net products, finds a row by uid and builds the address of
 * a product's box art. The table is constant and its texts are string literals, so the span from
 * products() and the copied rows from find_product() stay valid for the whole run and need no
 * lock.
 */
#include "battlenet/products.h"

#include <algorithm>
#include <array>

namespace battlenet {

namespace {

// The size must match the rows: one row too many fails to compile, while one too few leaves a row
// with an empty uid that a lookup of "" would match. The art code often differs from the uid, as
// "prometheus" uses "pro", and several uids may share one.
constexpr std::array<Product, 28> kTable{{
    {"wow", "World of Warcraft", "wow", true},
    {"wow_classic", "World of Warcraft Classic", "wow_classic", true},
    {"wow_classic_era", "World of Warcraft Classic Era", "wow_classic", true},
    {"wow_classic_beta", "World of Warcraft Classic Beta", "wow_classic", true},
    {"wowt", "World of Warcraft PTR", "wow", true},
    {"wowf", "World of Warcraft: Forever", "wow_classic", true},
    {"prometheus", "Overwatch 2", "pro", true},
    {"hs_beta", "Hearthstone", "hsb", true},
    {"heroes", "Heroes of the Storm", "hero", true},
    {"fenris", "Diablo IV", "fenris", true},
    {"osi", "Diablo II: Resurrected", "osi", true},
    {"diablo3", "Diablo III", "d3", true},
    {"anbs", "Diablo Immortal", "anbs", true},
    {"s1", "StarCraft: Remastered", "s1", true},
    {"s2", "StarCraft II", "s2", true},
    {"w3", "Warcraft III: Reforged", "w3", true},
    {"w1r", "Warcraft: Orcs & Humans Remastered", "w1r", false},
    {"w2r", "Warcraft II: Remastered", "w2r", true},
    {"gryphon", "Warcraft Rumble", "gryphon", true},
    {"viper", "Call of Duty: Black Ops 4", "viper", true},
    {"odin", "Call of Duty", "odin", true},
    {"lazarus", "Call of Duty: Modern Warfare II", "lazarus", true},
    {"zeus", "Call of Duty: Black Ops Cold War", "zeus", true},
    {"fore", "Call of Duty: Vanguard", "fore", true},
    {"auks", "Call of Duty: Modern Warfare III", "auks", true},
    {"pinta", "Call of Duty: Black Ops 6", "pinta", true},
    {"wlby", "Crash Bandicoot 4: It's About Time", "wlby", false},
    {"rtro", "Blizzard Arcade Collection", "rtro", true},
}};

}  // namespace

std::span<const Product> products() {
    return kTable;
}

std::optional<Product> find_product(std::string_view uid) {
    const auto it =
        std::find_if(kTable.begin(), kTable.end(), [uid](const Product& p) { return p.uid == uid; });
    if (it == kTable.end()) {
        return std::nullopt;
    }
    return *it;
}

// Joins the parts as they are, without encoding, so a base that ends in "/" gives a double slash.
std::string box_art_url(std::string_view art_base, std::string_view art_code) {
    return std::string(art_base) + "/" + std::string(art_code) + "/box-enUS.webp";
}

}  // namespace battlenet
