#pragma once
// The version service's reply: "|"-separated columns under a header line, "##" comment lines.

#include <optional>
#include <string>
#include <string_view>

namespace battlenet {

// The BuildConfig of the first row whose Region equals `region` exactly; none without a Region or
// BuildConfig column, without such a row, or when that row's BuildConfig is missing or empty. Header names
// end at their first "!"; values are not trimmed, only a "\r" before the line end is dropped.
[[nodiscard]] std::optional<std::string> latest_build_config(std::string_view table, std::string_view region);

}  // namespace battlenet
