#pragma once
// The update-signature public key: a minisign public key file (comment line and key line), base64 as one
// text. Downloaded updates install only when signed by its private half, which never enters this repository.

#include <string_view>

namespace context {

inline constexpr std::string_view kUpdaterPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRjRDN0VFOEIwNUNFRkFBOApSV1NvK3M0RmkrN0g5TGFITGErWlg3"
    "ZWQwN3I1bE5FbEhHd0k3c29wWCt1d3dWNmpwTHVrUFQ5UAo=";

// Path of the update manifest under the product web service's base address.
inline constexpr std::string_view kUpdaterManifestPath = "/lumenhaven/updates/latest.json";

}  // namespace context
