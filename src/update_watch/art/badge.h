#pragma once
// The built-in fallback image of update notifications: a 256x256 RGBA PNG.

#include <string_view>

namespace update_watch::art {

// The PNG file's bytes.
[[nodiscard]] std::string_view badge_png();

}  // namespace update_watch::art
