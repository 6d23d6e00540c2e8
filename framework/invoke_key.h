#pragma once
// The per-run secret that every call from the page must carry. It lives only in memory and in the page's
// injected script; it is never written anywhere.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace framework {

// Z85 text of `bytes` (length a multiple of 4): each 4-byte group, read big-endian, gives 5 characters,
// most significant first. Returns an empty text for a length that is not a multiple of 4.
[[nodiscard]] std::string z85_encode(std::span<const std::uint8_t> bytes);

// 16 bytes of the system's secure random source as 20 Z85 characters. Fails only when the random source
// fails; the caller treats that as fatal.
[[nodiscard]] std::expected<std::string, std::string> make_invoke_key();

// Compares without an early exit, so the time taken does not tell how much of a guess was right.
[[nodiscard]] bool same_key(std::string_view expected, std::string_view given);

}  // namespace framework
