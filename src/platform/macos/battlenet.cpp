/*
 * Answers with one fixed agent folder and no second place.
 */
#include "platform/battlenet.h"

namespace platform {

BattlenetPlaces battlenet_places() {
    return BattlenetPlaces{std::filesystem::path("/Users/Shared/Battle.net/Agent"), std::nullopt};
}

}  // namespace platform
