#include "steam_local/manifest.h"

#include <cstddef>
#include <optional>
#include <string>

#include "runtime/text/decimal.h"
#include "steam_local/keyvalues.h"

namespace steam_local {
namespace {

constexpr std::string_view kPrefix = "appmanifest_";
constexpr std::string_view kSuffix = ".acf";

// The root object's members that the record is read from.
enum Field : std::size_t {
    kAppId,
    kInstallDir,
    kName,
    kSizeOnDisk,
    kStateFlags,
    kLastUpdated,
    kLastUpdatedAlias,
    kBuildId,
    kBytesToDownload,
    kBytesDownloaded,
    kFieldCount
};
constexpr std::string_view kFieldKeys[kFieldCount] = {
    "appid",       "installdir",  "name",    "SizeOnDisk",      "StateFlags",
    "LastUpdated", "lastupdated", "buildid", "BytesToDownload", "BytesDownloaded"};

// The texts of the root object's fields while the manifest is read, with no tree built: the first pair of
// a name wins, so one that holds an object hides a later text of the same name, as a lookup in the tree
// would. The root object is the first top-level pair's value.
class RootFields final : public keyvalues::Visitor {
  public:
    void text(std::size_t depth, std::string_view key, std::string_view value) override {
        if (depth == 0) {
            ++top_pairs_;
        } else if (depth == 1 && in_root()) {
            take(key, value);
        }
    }
    void open(std::size_t depth, std::string_view key) override {
        if (depth == 0) {
            root_is_object_ = root_is_object_ || top_pairs_ == 0;
            ++top_pairs_;
        } else if (depth == 1 && in_root()) {
            take(key, std::nullopt);
        }
    }
    void close(std::size_t) override {}

    [[nodiscard]] bool has_root() const { return root_is_object_; }
    // The field's text; null when absent or when its first pair holds an object.
    [[nodiscard]] const std::string* find(Field field) const {
        const Slot& slot = slots_[field];
        return slot.seen && slot.is_text ? &slot.text : nullptr;
    }

  private:
    struct Slot {
        bool seen = false;
        bool is_text = false;
        std::string text;
    };

    [[nodiscard]] bool in_root() const { return root_is_object_ && top_pairs_ == 1; }
    void take(std::string_view key, std::optional<std::string_view> value) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            if (key == kFieldKeys[i]) {
                Slot& slot = slots_[i];
                if (!slot.seen) {
                    slot.seen = true;
                    slot.is_text = value.has_value();
                    slot.text.assign(value.value_or(std::string_view()));
                }
                return;
            }
        }
    }

    std::size_t top_pairs_ = 0;
    bool root_is_object_ = false;
    Slot slots_[kFieldCount];
};

template <class T>
std::optional<T> number(const RootFields& root, Field field) {
    const std::string* text = root.find(field);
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
    RootFields root;
    if (keyvalues::walk(text, root) || !root.has_root()) {
        return std::nullopt;
    }
    const auto app_id = number<std::uint32_t>(root, kAppId);
    if (!app_id || root.find(kInstallDir) == nullptr) {
        return std::nullopt;
    }
    InstalledSteamGame game;
    game.app_id = *app_id;
    if (const std::string* name = root.find(kName)) {
        game.name = *name;
    }
    game.size_bytes = number<std::uint64_t>(root, kSizeOnDisk);
    game.state_flags = number<std::uint64_t>(root, kStateFlags).value_or(0);
    game.last_updated = root.find(kLastUpdated) != nullptr ? number<std::int64_t>(root, kLastUpdated)
                                                           : number<std::int64_t>(root, kLastUpdatedAlias);
    game.fully_installed = (game.state_flags & kStateFullyInstalled) != 0;
    game.build_id = number<std::uint64_t>(root, kBuildId);
    game.bytes_to_download = number<std::uint64_t>(root, kBytesToDownload);
    game.bytes_downloaded = number<std::uint64_t>(root, kBytesDownloaded);
    return game;
}

}  // namespace steam_local
