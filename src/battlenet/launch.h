#pragma once
// Opening a game in the Battle.net launcher: play through its link, or show its page in the launcher.

#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "battlenet/error.h"
#include "platform/battlenet.h"

namespace platform {
class Opener;
}
namespace runtime::children {
class Reaper;
}

namespace battlenet {

enum class GameAction { play, details };

inline constexpr std::pair<std::string_view, GameAction> kGameActionNames[] = {
    {"play", GameAction::play},
    {"details", GameAction::details},
};

// Only ASCII letters, digits and "_"; the empty uid passes.
[[nodiscard]] bool is_valid_uid(std::string_view uid);

// "battlenet://game/<uid>".
[[nodiscard]] std::string play_link(std::string_view uid);

struct Launcher {
    platform::Opener& opener;
    // Takes the started launcher, which nobody waits for.
    runtime::children::Reaper& reaper;
    platform::BattlenetPlaces places;
    // The Windows program loader ("wine"); a parameter so that tests can put a stand-in there.
    std::string wine_program = "wine";
    // Ends the wait for the opener early (the caller no longer waits).
    std::stop_token stop = {};
};

// Checks the uid, then plays (through the system opener) or starts the launcher from the first "battle.net"
// install in product.db on the game's page, without waiting for it. Blocks while the opener runs.
[[nodiscard]] std::expected<void, Error> open_game(const Launcher& launcher, std::string_view uid,
                                                   GameAction action);

}  // namespace battlenet
