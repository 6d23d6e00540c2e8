/*
 * Picks the Wine prefix that is searched: WINEPREFIX when it holds an absolute path, else .wine in
 * the home directory, else an empty result.
 */
#include "platform/battlenet.h"

#include <cstdlib>

#include "platform/paths.h"

namespace platform {

BattlenetPlaces battlenet_places() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && prefix[0] == '/') {
        return wine_battlenet_places(prefix);
    }
    // Wine's own default prefix.
    if (const auto home = home_dir()) {
        return wine_battlenet_places(*home / ".wine");
    }
    return {};
}

}  // namespace platform
