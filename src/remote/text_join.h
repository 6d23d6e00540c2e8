#pragma once
// Joins texts and decimal numbers into one string, for the URLs and file names the remote features build.

#include <concepts>
#include <string>
#include <string_view>

namespace remote {

namespace detail {

inline void append_piece(std::string& out, std::string_view piece) {
    out.append(piece);
}
template <std::integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
void append_piece(std::string& out, T number) {
    out.append(std::to_string(number));
}

}  // namespace detail

template <class... Pieces>
[[nodiscard]] std::string join_text(const Pieces&... pieces) {
    std::string out;
    (detail::append_piece(out, pieces), ...);
    return out;
}

}  // namespace remote
