#pragma once
// Random texts of the remote server: pairing codes, device tokens and ids. The system's secure source is the
// only source; when it fails the process ends ("system random source") rather than hand out a weak secret.

#include <cstddef>
#include <string>

namespace remote::pairing {

// `count` random bytes as 2 * count lower-case hex digits.
[[nodiscard]] std::string random_hex(std::size_t count);
// A random version 4 UUID, 36 lower-case characters with hyphens.
[[nodiscard]] std::string new_uuid();

}  // namespace remote::pairing
