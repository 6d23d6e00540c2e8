/*
 * Looks for the exact, case-sensitive entry in the account's feature list; an empty list gives
 * false.
 */
#include "lighting/feature.h"

#include <algorithm>
#include <string_view>

namespace lighting {

bool feature_enabled(std::span<const std::string> enabled_features) {
    return std::ranges::any_of(
        enabled_features, [](const std::string& feature) { return feature == std::string_view("lighting"); });
}

}  // namespace lighting
