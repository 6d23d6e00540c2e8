#pragma once
// Random secrets of the remote server: pairing codes and device tokens. A failing source is reported to the
// caller, never papered over with a weak secret.

#include <cstddef>
#include <expected>
#include <string>

#include "runtime/crypto/random.h"

namespace remote::pairing {

// `count` random bytes from `source` as 2 * count lower-case hex digits.
[[nodiscard]] std::expected<std::string, runtime::RandomFailure> random_hex(
    std::size_t count, const runtime::RandomSource& source = runtime::fill_random);

}  // namespace remote::pairing
