// Feeds arbitrary text to the updater's readers: the update manifest (and the offer made from it) and the
// minisign key and signature files. A signature that parses is checked against a fixed key, so the
// verification steps run too. Besides crashes and sanitizer reports it checks that an offered update's
// record for the page is JSON that can be written.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "updater/manifest.h"
#include "updater/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto manifest = updater::parse_manifest(text)) {
        if (const auto offer = updater::offered_update(*manifest, "0.6.0", "linux-x86_64"); offer && *offer) {
            if (updater::update_record(**offer).dump().empty()) {
                std::abort();
            }
        }
    }
    (void)updater::minisign::parse_public_key(text);
    if (const auto signature = updater::minisign::parse_signature(text)) {
        const updater::minisign::PublicKey key{signature->key_id, {}};
        (void)updater::minisign::verify(key, *signature, "artifact");
    }
    return 0;
}
