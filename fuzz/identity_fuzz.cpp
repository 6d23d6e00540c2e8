// Feeds arbitrary text to the reader of the remote server's stored identity (the key store item) and to the
// PEM reading of the identity it holds. Besides crashes and sanitizer reports it checks that a record read
// and written again reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "remote/identity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto stored = remote::parse_stored_identity(text)) {
        const auto again = remote::parse_stored_identity(remote::write_stored_identity(*stored).reveal());
        if (!again || again->host_id != stored->host_id || again->cert_pem != stored->cert_pem ||
            again->key_pem != stored->key_pem) {
            std::abort();
        }
        (void)remote::identity_from_pem(*stored);
    }
    return 0;
}
