#pragma once
// Random secrets of the remote server: pairing codes and device tokens. The system's secure source is the
// only source; when it fails the process ends ("system random source") rather than hand out a weak secret.

#include <cstddef>
#include <string>

namespace remote::pairing {

// `count` random bytes as 2 * count lower-case hex digits.
[[nodiscard]] std::string random_hex(std::size_t count);
}  // namespace remote::pairing
