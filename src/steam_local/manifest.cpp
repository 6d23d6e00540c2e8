#include "steam_local/manifest.h"

#include "runtime/decimal.h"
#include "steam_local/keyvalues.h"

namespace steam_local {
namespace {

constexpr std::string_view kPrefix = "appmanifest_";
constexpr std::string_view kSuffix = ".acf";

template <class T>
std::optional<T> number(const keyvalues::Value& root, std::string_view key) {
    const std::string* text = root.find_text(key);
    if (text == nullptr) {
        return std::nullopt;
    }
    return runtime::parse_decimal<T>(*text);
}

}  // namespace

std::optional<std::uint32_t> manifest_app_id(std::string_view file_name) {
    if (!file_name.starts_with(kPrefix) || !file_name.ends_with(kSuffix) ||
        file_name.size() <= kPrefix.size() + kSuffix.size()) {
        return std::nullopt;
    }
    const auto id = file_name.substr(kPrefix.size(), file_name.size() - kPrefix.size() - kSuffix.size());
    // parse_decimal refuses "-" for unsigned types, as the file-name rule does.
    return runtime::parse_decimal<std::uint32_t>(id);
}

std::string manifest_file_name(std::uint32_t app_id) {
    return std::string(kPrefix) + std::to_string(app_id) + std::string(kSuffix);
}

std::optional<InstalledSteamGame> game_from_manifest(std::string_view text) {
    const auto top = keyvalues::parse(text);
    if (!top.ok()) {
        return std::nullopt;
    }
    const keyvalues::Value* root = keyvalues::root_object(top.entries);
    if (root == nullptr) {
        return std::nullopt;
    }
    const auto app_id = number<std::uint32_t>(*root, "appid");
    if (!app_id || root->find_text("installdir") == nullptr) {
        return std::nullopt;
    }
    InstalledSteamGame game;
    game.app_id = *app_id;
    if (const std::string* name = root->find_text("name")) {
        game.name = *name;
    }
    game.size_bytes = number<std::uint64_t>(*root, "SizeOnDisk");
    game.state_flags = number<std::uint64_t>(*root, "StateFlags").value_or(0);
    game.last_updated = root->find_text("LastUpdated") != nullptr
                            ? number<std::int64_t>(*root, "LastUpdated")
                            : number<std::int64_t>(*root, "lastupdated");
    game.fully_installed = (game.state_flags & kStateFullyInstalled) != 0;
    game.build_id = number<std::uint64_t>(*root, "buildid");
    game.bytes_to_download = number<std::uint64_t>(*root, "BytesToDownload");
    game.bytes_downloaded = number<std::uint64_t>(*root, "BytesDownloaded");
    return game;
}

}  // namespace steam_local
